#pragma once

#include <QWidget>

class HomeController;
class QPushButton;

// Page 19, the payment web page. Phone builds show the card checkout in an embedded browser
// here; the desktop opens that checkout in the user's own browser and sets no page index that
// leads here, so this page only keeps its place: a white page whose round close button leads
// back to the subscription page.
class QivPaymentPage : public QWidget {
    Q_OBJECT
public:
    explicit QivPaymentPage(QWidget* parent = nullptr);

    QPushButton* closeButton() const { return close_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HomeController& home_;
    QPushButton* close_;
};
