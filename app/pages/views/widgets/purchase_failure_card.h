#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// The card of a failed purchase: the close cross, the application icon, the title, the message
// and Try Again, over the login background across the whole window. The cross and Try Again
// accept it; Escape rejects it. What follows is the caller's. A card of the dialog service,
// though outside its one-card rule: open() draws it inside the window of its context.
class PurchaseFailureCard : public QDialog {
    Q_OBJECT
public:
    PurchaseFailureCard(QWidget* context, bool dark);

    void open() override;

    QPushButton* closeButton() const { return close_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> context_;
    QWidget* background_;
    QPushButton* close_;
    QPushButton* tryAgain_;
};
