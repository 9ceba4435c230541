// The user mirror on its own: its stream fills the account it was given, and what each user
// sets off reaches the other controllers through its peers (and nothing without them).
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_mirror.h"
#include "app/shared/detach.h"
#include "tests/state_user/account_parts.h"

#include <QTest>

using account_parts::OwnAccount;
using state_user_testing::Scene;
using testing_support::runTask;
using testing_support::waitUntil;

class UserMirrorTest : public QObject {
    Q_OBJECT

private slots:
    // A user arrives and goes: the account's own cells follow, "user.userid" keeps the id, and
    // the notifications, the promotions' refresh (2 s later) and, for an expired user, the nodes
    // are asked for through the peers.
    void theStreamFillsItsAccountAndTellsThePeers() {
        Scene scene;
        OwnAccount own;
        UserMirror mirror(own, account_parts::scenePeers(), controller<SystemController>(),
                          &MiscUtil::getApiClient);
        const QString id = scene.state().addAccount(
            account_parts::account("2002", vuraze::types::COMBO_B, scene.nowSeconds() - 10));
        detach(mirror.init(), QStringLiteral("UserMirror::init"));
        QVERIFY(waitUntil([&] { return scene.service().openStreams("WatchUser") == 1; }));
        scene.clock().drivePauses();
        const int notifyBefore = scene.service().callCount("GetNotify");
        scene.state().setCurrentUser(id);
        QVERIFY(waitUntil([&] { return own.hasUser.get(); }));
        QCOMPARE(own.user.get().user_id(), "2002");
        QVERIFY(own.userKnown());
        QCOMPARE(scene.prefs().getString("user.userid"), std::optional<QString>("2002"));
        // The registry's account is not this one: it has not moved.
        QVERIFY(!controller<UserController>().hasUser.get());
        QVERIFY(scene.waitForCalls("GetNotify", notifyBefore + 1));
        QVERIFY(scene.waitForCalls("RefreshNode", 1));  // its time has run out
        // The promotions' refresh waits 2 s (the vouchers follow the registry's account, which is
        // not signed in here, so it asks the service nothing).
        QCOMPARE(scene.clock().timersWaiting(), 1);
        scene.clock().advance(2000);
        QVERIFY(testing_support::turn());
        QCOMPARE(scene.clock().timersWaiting(), 0);

        own.userDevices.set({vuraze::types::AppInfo_Dev()});
        scene.state().setCurrentUser(QString());
        QVERIFY(waitUntil([&] { return !own.hasUser.get(); }));
        QVERIFY(own.userDevices.get().isEmpty());
        QVERIFY(scene.waitForCalls("GetNotify", notifyBefore + 2));
    }

    // Without peers a delivered user changes the account and asks no other controller.
    void withoutPeersNobodyElseIsAsked() {
        Scene scene;
        OwnAccount own;
        UserPeers none;
        UserMirror mirror(own, none, controller<SystemController>(), &MiscUtil::getApiClient);
        mirror.onStreamUser(
            account_parts::account("2003", vuraze::types::COMBO_A, scene.nowSeconds() - 10));
        QVERIFY(own.hasUser.get());
        QTest::qWait(100);
        QCOMPARE(scene.service().callCount("GetNotify"), 0);
        QCOMPARE(scene.service().callCount("RefreshNode"), 0);
    }

    // The refresh asks the service for the user and sets isPaid from the user held after it.
    void refreshSetsThePaidFlag() {
        Scene scene;
        OwnAccount own;
        UserMirror mirror(own, account_parts::scenePeers(), controller<SystemController>(),
                          &MiscUtil::getApiClient);
        mirror.setUser(
            account_parts::account("2004", vuraze::types::COMBO_B, scene.nowSeconds() + 100));
        own.isPaid.set(false);
        QVERIFY(runTask(mirror.refreshInfoWithoutCTA()));
        QVERIFY(own.isPaid.get());
        QVERIFY(scene.waitForCalls("GetUser", 1));
    }
};

QTEST_MAIN(UserMirrorTest)
#include "test_user_mirror.moc"
