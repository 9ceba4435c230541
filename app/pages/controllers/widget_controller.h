#pragma once

#include "app/shared/enums.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class HomeController;
class QWidget;
class ScrollsController;

// The page switches other areas call to move the desktop frame to the subscription, account,
// home or voucher page, each with the refresh that page needs, and a few shared building blocks.
class WidgetController : public QObject {
    Q_OBJECT
public:
    // The refreshes and state changes of other controllers that the switches start. The
    // start-up fills them from the product, user and voucher controllers; an empty one is
    // skipped.
    struct Hooks {
        std::function<void()> initGetProduct;            // start the product refresh, not awaited
        std::function<void()> initGetPaymentMethod;      // start the payment-method refresh
        std::function<bool()> productsEmpty;             // the product list is empty
        std::function<QCoro::Task<>()> refreshUserInfo;  // the user refresh, awaited
        std::function<void()> clearVipExpired;           // vipExpired and vipExpiredShown := false
        std::function<void()> refreshVoucherOverview;    // start it, not awaited
        std::function<void()> refreshAllPromotions;      // start it, not awaited
        // selectMode := the argument; leaving select mode also clears the selected voucher.
        std::function<void(bool selectMode)> setVoucherSelectMode;
    };

    // Finds the registered HomeController and ScrollsController.
    explicit WidgetController(Hooks hooks = {}, QObject* parent = nullptr);

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Design height of the full-width form buttons (through theme_default::screenAwareSize).
    const double buttonHeight = 36.0;

    // Page 1, the subscription page: starts the product and payment-method refreshes and moves
    // its list to the top. Works without a context too.
    void goToVIPPage(QWidget* context = nullptr);
    // Page 3, the account page, after starting the voucher overview refresh.
    void goToUserPage(QWidget* context);
    // Page 0 once the user has been refreshed; clears both expiry flags, and starts the product
    // refresh when there are no products yet.
    QCoro::Task<> goToHomePage(QWidget* context);
    // Page 20, the voucher page: in select mode when opened from the subscription page,
    // otherwise in view mode with no voucher selected; then refreshes the promotions.
    void goToVoucherPage(QWidget* context, BottomNavIndex origin);

private:
    HomeController& home_;
    ScrollsController& scrolls_;
    Hooks hooks_;
};
