/*
 * Moves the desktop frame from page to page by writing home_.pageIndex, and runs the hooks that
 * refresh what the target page shows. The order matters: the account page's refresh starts before
 * the switch, the voucher page's after it, and the home page waits for the user refresh first.
 * Hooks that are not set are skipped.
 */
#include "app/pages/controllers/widget_controller.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/scrolls_controller.h"
#include "app/shared/app_context.h"

#include <QPointer>

namespace {

template <class Fn>
void callIfSet(const Fn& fn) {
    if (fn) {
        fn();
    }
}

}  // namespace

WidgetController::WidgetController(Hooks hooks, QObject* parent)
    : QObject(parent),
      home_(controller<HomeController>()),
      scrolls_(controller<ScrollsController>()),
      hooks_(std::move(hooks)) {}

void WidgetController::goToVIPPage(QWidget* context) {
    if (context != nullptr) {
        // With a context the index changes before the hooks run as well as after them.
        home_.pageIndex.set(PageIndex::vip);
    }
    callIfSet(hooks_.initGetProduct);
    callIfSet(hooks_.initGetPaymentMethod);
    if (scrolls_.vipScrollController.hasClients()) {
        scrolls_.vipScrollController.jumpTo(0);
    }
    home_.pageIndex.set(PageIndex::vip);
}

void WidgetController::goToUserPage(QWidget*) {
    callIfSet(hooks_.refreshVoucherOverview);
    home_.pageIndex.set(PageIndex::account);
}

QCoro::Task<> WidgetController::goToHomePage(QWidget*) {
    QPointer<WidgetController> self(this);
    if (hooks_.refreshUserInfo) {
        co_await hooks_.refreshUserInfo();
    }
    // The controller may have been destroyed during the wait, so no member may be read before this
    // test.
    if (!self) {
        co_return;
    }
    callIfSet(hooks_.clearVipExpired);
    home_.pageIndex.set(PageIndex::home);
    // Without a productsEmpty hook the list counts as filled and no product refresh starts.
    if (hooks_.productsEmpty && hooks_.productsEmpty()) {
        callIfSet(hooks_.initGetProduct);
    }
}

void WidgetController::goToVoucherPage(QWidget*, BottomNavIndex origin) {
    home_.pageIndex.set(PageIndex::voucher);
    if (hooks_.setVoucherSelectMode) {
        hooks_.setVoucherSelectMode(origin == BottomNavIndex::vip);
    }
    callIfSet(hooks_.refreshAllPromotions);
}
