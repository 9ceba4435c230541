/*
 * Forwards the account's calls to the controllers that carry them out, each behind a test of its
 * own pointer. While a pointer is null its calls do nothing, pageIndex() answers -1 and
 * refreshNodes() answers false, matching the UserPeers base. Coroutines that nobody waits for go
 * to detach with a label; refreshNodes() is awaited instead, so its caller can wait for the end.
 */
#include "app/pages/controllers/user_peers_link.h"

#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/controllers/widget_controller.h"
#include "app/pages/model/google_analytics.h"
#include "app/shared/detach.h"

int UserPeersLink::pageIndex() const {
    return home_ != nullptr ? home_->pageIndex.get() : -1;
}

void UserPeersLink::goToPage(int index) {
    if (home_ != nullptr) {
        home_->goToPage(index);
    }
}

void UserPeersLink::stopTunnel() {
    if (home_ != nullptr) {
        detach(home_->disconnect(), QStringLiteral("HomeController::disconnect"));
    }
}

void UserPeersLink::openSubscription(QWidget* context) {
    if (widgets_ != nullptr) {
        widgets_->goToVIPPage(context);
    }
}

void UserPeersLink::goHome(QWidget* context) {
    if (widgets_ != nullptr) {
        detach(widgets_->goToHomePage(context), QStringLiteral("WidgetController.goToHomePage"));
    }
}

QCoro::Task<bool> UserPeersLink::refreshNodes() {
    if (nodes_ == nullptr) {
        // The caller cannot tell this false from a refusal by the node controller.
        co_return false;
    }
    co_return co_await nodes_->refreshNodes();
}

void UserPeersLink::reloadNotifications() {
    if (messages_ != nullptr) {
        detach(messages_->init(), QStringLiteral("MsgController::init"));
    }
}

void UserPeersLink::clearVouchers() {
    if (vouchers_ != nullptr) {
        // Clearing runs the voucher controller's init(), so the account's user should already be
        // replaced when this is called, as onStreamUser() does.
        detach(vouchers_->init(), QStringLiteral("VoucherController::init"));
    }
}

void UserPeersLink::refreshPromotions() {
    if (vouchers_ != nullptr) {
        detach(vouchers_->refreshAllPromotions(),
               QStringLiteral("VoucherController::refreshAllPromotions"));
    }
}

void UserPeersLink::notePayingSource(const QString& source) {
    if (analytics_ != nullptr) {
        analytics_->payingSrc = source;
    }
}
