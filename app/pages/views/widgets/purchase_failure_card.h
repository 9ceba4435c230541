#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The card of a failed purchase: the close cross, the application icon, the title, the message
// and Try Again, as wide as the window over the login background. The cross and Try Again
// accept it; Escape rejects it. What follows is the caller's.
class PurchaseFailureCard : public QDialog {
    Q_OBJECT
public:
    PurchaseFailureCard(QWidget* parent, bool dark);

    QPushButton* closeButton() const { return close_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* background_;
    QPushButton* close_;
    QPushButton* tryAgain_;
};
