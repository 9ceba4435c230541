/*
 * Loads the account's completed orders for the purchase history and acts on the choice made on the
 * card of a failed purchase. The history page opens at once, while a detached load fetches and
 * sorts the orders and stores them in the shared UserAccount. The card's callback and the loader
 * check a QPointer to the object before they navigate or store.
 */
#include "app/pages/controllers/account_orders.h"

#include "app/pages/controllers/card_requests.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_account.h"
#include "app/pages/controllers/user_mirror.h"
#include "app/pages/controllers/user_peers.h"
#include "app/pages/model/api_client.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/pages/model/records/taken_list.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/qiv_toast.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <algorithm>

AccountOrders::AccountOrders(UserAccount& account, UserMirror& mirror, UserPeers& peers,
                             SystemController& system, ClientSource clients)
    : account_(account),
      mirror_(mirror),
      peers_(peers),
      system_(system),
      clients_(std::move(clients)) {}

void AccountOrders::showPurchageFailure(QWidget* context) {
    QWidget* window = context != nullptr ? context->window() : nullptr;
    // The card is answered later, when the widget or this object may be gone: caller then reads as
    // null, and a missing self drops the answer.
    QPointer<QWidget> caller(context);
    QPointer<AccountOrders> self(this);
    cards::showPurchaseFailure(window, system_.isDark.get(), this, [self, caller](int result) {
        if (!self) {
            return;
        }
        if (result == QDialog::Accepted) {
            self->peers_.goHome(caller);
        } else {
            // Every result other than Accepted lands here, and the page is opened without a caller
            // widget.
            self->peers_.openSubscription(nullptr);
        }
    });
}

QCoro::Task<QList<vuraze::types::Order>> AccountOrders::getOrders() {
    try {
        auto client = co_await clients_();
        vuraze::services::app_local::GetOrders::Request request;
        request.set_state(vuraze::types::COMPLETED);
        auto reply = co_await client->getOrders(request);
        // The printed form leaves every payment secret out.
        logger.fine(QStringLiteral("getOrders: ") + ProtobufUtils::toLogText(reply));
        QList<vuraze::types::Order> orders = takeEntries(*reply.mutable_orders());
        // Sorts by create_time, largest first; the stable sort keeps orders of equal time in the
        // sequence they had. Times 5, 9, 9 become 9, 9, 5, with the two nines not swapped.
        std::stable_sort(orders.begin(), orders.end(), [](const auto& a, const auto& b) {
            return a.create_time() > b.create_time();
        });
        co_return orders;
    } catch (...) {
        const auto error = std::current_exception();
        console::printLine(QStringLiteral("getOrders: failed to get user orders, exception: ") +
                           describeError(error) + QStringLiteral(", stack: "));
        detach(QivToast::showDebugNetWorkError(error, QStringLiteral("get orders")),
               QStringLiteral("QivToast"));
        co_return {};
    }
}

void AccountOrders::refreshUserPurchaseInfo() {
    detach(mirror_.getUser(false), QStringLiteral("UserController.getUser"));
    QPointer<AccountOrders> self(this);
    auto load = [](QPointer<AccountOrders> self) -> QCoro::Task<> {
        auto orders = co_await self->getOrders();
        if (self) {
            // An empty list from a failed getOrders is stored too and replaces the orders held
            // before.
            self->account_.userOrders.set(orders);
        }
    };
    detach(load(self), QStringLiteral("UserController.getOrders"));
    // Does not wait for the load: the page may open on the previous userOrders and gets the new
    // ones when they are set.
    peers_.goToPage(PageIndex::purchaseHistory);
}
