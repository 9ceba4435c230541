// The account side's peers as the start-up wires them: each named call reaches its controller,
// and a call whose controller is not attached does nothing.
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/model/google_analytics.h"
#include "tests/state_user/account_parts.h"

#include <QTest>

using state_user_testing::Scene;
using testing_support::runTask;

class UserPeersLinkTest : public QObject {
    Q_OBJECT

private slots:
    void unattachedCallsDoNothing() {
        Scene scene;
        // This link is built in place and never attached to a controller, unlike the shared one
        // that scenePeers() hands out.
        UserPeersLink link;
        QCOMPARE(link.pageIndex(), -1);
        link.goToPage(PageIndex::vip);
        link.openSubscription(nullptr);
        link.stopTunnel();
        link.reloadNotifications();
        link.clearVouchers();
        link.refreshPromotions();
        link.notePayingSource(QStringLiteral("nowhere"));
        // This is the one call here with an outcome to wait for. Unattached, it has to finish and
        // give false instead of hanging.
        QVERIFY(!runTask(link.refreshNodes()));
        // A request set off by mistake would reach the service a little later, so the zero counts
        // below mean something only after a pause.
        QTest::qWait(50);
        QCOMPARE(controller<HomeController>().pageIndex.get(), int(PageIndex::home));
        QCOMPARE(controller<GoogleAnalytics>().payingSrc, QString());
        QCOMPARE(scene.service().callCount("StopTunnel"), 0);
        QCOMPARE(scene.service().callCount("GetNotify"), 0);
        QCOMPARE(scene.service().callCount("RefreshNode"), 0);
    }

    void eachCallReachesItsController() {
        Scene scene;
        UserPeersLink& link = account_parts::scenePeers();
        HomeController& home = controller<HomeController>();
        link.goToPage(PageIndex::tabletDevices);
        QCOMPARE(home.pageIndex.get(), int(PageIndex::tabletDevices));
        QCOMPARE(link.pageIndex(), int(PageIndex::tabletDevices));
        // The page was moved to tabletDevices just above, so reading vip afterwards shows that
        // this call changed it.
        link.openSubscription(nullptr);
        QCOMPARE(home.pageIndex.get(), int(PageIndex::vip));
        link.notePayingSource(QStringLiteral("vip_expired_extend_now"));
        QCOMPARE(controller<GoogleAnalytics>().payingSrc, QStringLiteral("vip_expired_extend_now"));
        link.stopTunnel();
        // stopTunnel() gives nothing to await, so its request is polled for. refreshNodes() is run
        // to its end, so its count can be compared at once.
        QVERIFY(scene.waitForCalls("StopTunnel", 1));
        QVERIFY(runTask(link.refreshNodes()));
        QCOMPARE(scene.service().callCount("RefreshNode"), 1);
        link.reloadNotifications();
        QVERIFY(scene.waitForCalls("GetNotify", 1));
    }
};

QTEST_MAIN(UserPeersLinkTest)
#include "test_user_peers_link.moc"
