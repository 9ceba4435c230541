// The account's orders on their own: the completed orders newest first into the account they
// were given, and the purchase history opened through the peers.
#include "app/pages/controllers/account_orders.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_mirror.h"
#include "tests/state_user/account_parts.h"

#include <QTest>

using state_user_testing::Scene;
using testing_support::runTask;
using testing_support::waitUntil;
namespace api = vuraze::services::app_local;
namespace types = vuraze::types;

namespace {

// Checks that a refresh of the orders fills the account the controller was made over and leaves
// the scene's own user alone. Orders are made and completed straight in the service's state; the
// refresh switches the page at once and brings the list later, and a last call shows what a failed
// request answers. The account and the mirror come from the base, which C++ builds first and
// destroys last, so both are there for as long as the controller is.
struct Orders : account_parts::MirroredAccount {
    AccountOrders orders{own, mirror, account_parts::scenePeers(), controller<SystemController>(),
                         &MiscUtil::getApiClient};
};

}  // namespace

class AccountOrdersTest : public QObject {
    Q_OBJECT

private slots:
    void completedOrdersNewestFirst() {
        Scene scene;
        Orders o;
        devservice::Timing timing = scene.state().timing();
        timing.orderCompleteMs = -1;
        scene.state().setTiming(timing);
        const QString id = scene.state().addAccount(
            account_parts::account("51", types::COMBO_B, scene.nowSeconds() + 100));
        scene.state().setCurrentUser(id);
        api::CreateOrder::Request create;
        create.set_product_id(scene.state().products().front().id());
        create.set_pay_method(types::ALI);
        create.set_order_vendor(types::OTHER);
        create.set_currency("USD,discount");
        QList<qint64> paid;
        for (int i = 0; i < 3; ++i) {
            types::Order order;
            QVERIFY(scene.state().createOrder(create, &order).ok());
            // Order 1 of 0, 1 and 2 stays unpaid, so a list of two proves that open orders are
            // left out.
            if (i != 1) {
                QVERIFY(scene.state().completeOrder(order.id()));
                paid << order.id();
            }
        }
        o.orders.refreshUserPurchaseInfo();
        QCOMPARE(controller<HomeController>().pageIndex.get(), int(PageIndex::purchaseHistory));
        QVERIFY(waitUntil([&] { return o.own.userOrders.get().size() == 2; }));
        const auto orders = o.own.userOrders.get();
        // Orders made this close together may carry the same creation time, hence >= and not >.
        QVERIFY(orders[0].create_time() >= orders[1].create_time());
        QVERIFY(paid.contains(orders[0].id()) && paid.contains(orders[1].id()));
        QVERIFY(controller<UserController>().userOrders.get().isEmpty());

        // The refusal is set for the next GetOrders call, and the caller gets it as an empty list,
        // not as an exception.
        scene.service().failNext(QStringLiteral("GetOrders"), 14, QStringLiteral("down"));
        QVERIFY(runTask(o.orders.getOrders()).isEmpty());
    }
};

QTEST_MAIN(AccountOrdersTest)
#include "test_account_orders.moc"
