#pragma once

#include "app/shared/observable.h"

#include <QObject>
#include <QString>
#include <QWidget>

class ProductController;
class SystemController;
class UserController;
class VoucherController;

// What the subscription page sets off besides drawing itself: the promotion judged from the
// product list (the discounted product that comes earliest in the service's list decides), the
// one-second clock of its countdown while it runs, and the voucher bar's verdict on the
// selected voucher. Connected to the observables it follows when the page is made and run after
// they change, never from a redraw or a paint; it lives as long as the page.
class VIPPageReactions : public QObject {
    Q_OBJECT
public:
    // `page` is the context of the texts of the verdict; the controllers are looked up here.
    explicit VIPPageReactions(QWidget* page);
    ~VIPPageReactions() override;

    // The voucher bar's text, and whether the selected voucher applies to the selected product
    // and payment method. Judged only while the bar is shown; with no voucher selected the
    // text asks for one and the verdict stays as it was.
    Observable<QString> voucherText;
    Observable<bool> voucherApplied{false};

    // "USDT" for crypto, else "RMB" for a Chinese system language, else "USD".
    QString pageCurrency() const;
    // The voucher bar stands in the order summary for a signed-in user who is no guest.
    bool showsVoucherBar() const;

private:
    void followProducts();
    void followPromotion();
    void judgeVoucher();

    QWidget* page_;
    ProductController& products_;
    UserController& users_;
    VoucherController& vouchers_;
    SystemController& system_;
};
