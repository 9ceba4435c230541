#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class DevelopController;
class HomeController;
class OrderController;
class ProductController;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ScrollsController;
class SystemController;
class UserController;
class VIPWigget;
class VoucherController;
class WidgetController;

// The subscription page (desktop page 1): privileges, the limited-offer banner with its
// countdown, the product cards, the payment tiles with the order summary of the selected one,
// the voucher bar, the total and Pay. Drawn anew whenever what it shows changes; what it does
// belongs to its page state.
class VIPView : public QWidget {
    Q_OBJECT
public:
    explicit VIPView(QWidget* parent = nullptr);
    ~VIPView() override;

    VIPWigget& state() { return *state_; }
    // How often the page was drawn anew.
    int builds() const { return builds_; }

private:
    void build();
    void buildContent(QVBoxLayout* column);
    QWidget* privileges(QWidget* parent);
    QWidget* limitedCountDown(QWidget* parent);
    QWidget* stepTitle(const QString& number, const QString& text, QWidget* parent);
    QWidget* productCard(int position, int productIndex, QWidget* parent);
    QWidget* paymentTile(int index, QWidget* parent);
    QWidget* orderSummary(QWidget* parent);
    void updateCountdown();
    void scrollToEnd();

    ProductController& products_;
    OrderController& orders_;
    UserController& users_;
    VoucherController& vouchers_;
    SystemController& system_;
    HomeController& home_;
    WidgetController& widgets_;
    ScrollsController& scrolls_;
    DevelopController& develop_;
    VIPWigget* state_;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QList<QPointer<QLabel>> countdownDigits_;
    int builds_ = 0;
};
