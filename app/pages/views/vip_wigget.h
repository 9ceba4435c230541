#pragma once

#include "app/pages/model/checkout.h"
#include "app/shared/observable.h"

#include "engine/plugins.h"

#include "vuraze/types/order.pb.h"
#include "vuraze/types/product.pb.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class GoogleAnalytics;
class HomeController;
class VIPPageReactions;
class IAPController;
class OrderController;
class ProductController;
class SystemController;
class UserController;
class VoucherController;
class WidgetController;

// The state of one visit of the subscription page: its reactions (the voucher bar's verdict
// among them), the Pay flow (an order created and handed to the browser) and the check, at each
// focus of the main window, whether the browser payment has completed. Made when the page is
// shown, gone with it.
class VIPWigget : public QObject, public engine::WindowListener {
    Q_OBJECT
public:
    // The controllers of the subscription page, looked up once when the page is made; the page
    // reads them through its state.
    struct Controllers {
        ProductController& products;
        OrderController& orders;
        UserController& users;
        VoucherController& vouchers;
        SystemController& system;
        HomeController& home;
        WidgetController& widgets;
        GoogleAnalytics& analytics;
        IAPController& store;

        static Controllers lookUp();
    };

    // `page` is the screen the cards of this flow stand over.
    VIPWigget(Controllers controllers, QWidget* page);
    ~VIPWigget() override;

    const Controllers& controllers() const { return c_; }

    // Listens to the window's focus and starts the refreshes the page needs.
    void initState();
    // Stops listening to the window.
    void dispose();

    // An order is being created or handed over.
    bool paying() const { return paying_; }
    // Pay does nothing: an order is being created or handed over, or the page waits for the
    // browser checkout of one (until the order has ended).
    bool payInert() const { return paying_ || awaitingWebPayment.get(); }
    // A browser checkout was opened from this page and its completion has not been seen.
    Observable<bool> awaitingWebPayment{false};
    // The order that browser checkout pays, once it is stored and the browser open.
    std::optional<qint64> pendingOrderId() const { return pendingOrderId_; }
    // What the page sets off besides drawing: the promotion, its countdown clock and the
    // voucher bar's verdict.
    VIPPageReactions& reactions() const { return *reactions_; }
    // The selected voucher applies to the selected product and payment method.
    bool voucherApplied() const;
    QString voucherText() const;
    // How long after a completed purchase the user is fetched again (on the app's clock).
    static constexpr std::chrono::milliseconds userRefreshDelay{5000};

    // ---- what the page shows
    QString getCurrency() const;
    // The product's price in the page currency, in cents.
    std::optional<money::Cents> priceOf(const vuraze::types::Product& product) const;
    // The price the product cards show: exactly "RMB" or "USD" by the system language.
    const vuraze::types::Price* cardPriceOf(const vuraze::types::Product& product) const;
    // The product's discount while the promotion runs (a number strictly between 0 and 100 in
    // its "discount" entry); nothing otherwise.
    std::optional<money::Decimal> discountOf(const vuraze::types::Product& product) const;
    // The selected product's prices in the page currency.
    checkout::Summary summary() const;
    // "Pay $9.60 USD".
    QString buildPaymentText() const;

    // ---- what the page does
    void selectProduct(const vuraze::types::Product& product);
    // Expands a payment tile: its first method and vendor are selected, the others collapse.
    void toggleInitiallyExpanded(int index);
    // A tap on the expanded tile's header: it stays expanded.
    void remainExpanded(int index);
    void openVoucherPage();
    // Pay: creates the order and hands it to the browser. Does nothing while paying.
    QCoro::Task<> _pay();
    void onWindowFocus() override;
    // The success card that fits the user, and the user fetched again after a while.
    void purchaseSuccessUserCheck();
    // How many completion checks were started (one runs at a time).
    int checksStarted() const { return checksStarted_; }
    // A completion check is waiting for the service.
    bool checking() const { return checkRunning_; }

signals:
    void payingChanged();
    void scrollToEndRequested();

private:
    QCoro::Task<> checkPurchase();
    void setPaying(bool on);
    void failPurchase(const QString& reason);
    // A store method's road: the store purchase, whose failure is printed and, for the one
    // store, shown in the failure card.
    QCoro::Task<> storePurchase(vuraze::types::PayMethod method, vuraze::types::Order order);

    const Controllers c_;
    QPointer<QWidget> page_;
    bool listening_ = false;
    bool paying_ = false;
    VIPPageReactions* reactions_;
    std::optional<qint64> pendingOrderId_;
    bool checkRunning_ = false;
    int checksStarted_ = 0;
    // Completed orders already confirmed on this page: each is confirmed once.
    QSet<qint64> confirmed_;
};
