// The account's devices on their own: the list of the account they were given follows its
// level, and an unbind renews it.
#include "app/pages/controllers/account_devices.h"
#include "app/pages/controllers/email_controller.h"
#include "app/pages/controllers/password_controller.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_mirror.h"
#include "tests/state_user/account_parts.h"

#include <QTest>

using state_user_testing::Scene;
using testing_support::runTask;
using testing_support::waitUntil;
namespace types = vuraze::types;

namespace {

types::AppInfo_Dev device(const char* id) {
    types::AppInfo_Dev d;
    d.set_id(id);
    d.set_name(id);
    return d;
}

struct Devices : account_parts::MirroredAccount {
    AccountDevices devices{own, mirror, controller<EmailController>(),
                           controller<PasswordController>(), &MiscUtil::getApiClient};
};

}  // namespace

class AccountDevicesTest : public QObject {
    Q_OBJECT

    // Signs an account of this level in at the service, with two devices, and holds it in the
    // own account.
    static void holdAccount(Scene& scene, Devices& d, types::ProductLevel level) {
        const types::User u = account_parts::account("41", level, scene.nowSeconds() + 100);
        const QString id = scene.state().addAccount(u, QString(), {device("a"), device("b")});
        scene.state().setCurrentUser(id);
        d.own.user.set(u);
        d.own.hasUser.set(true);
    }

private slots:
    void theListFollowsTheLevel_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("shown");
        QTest::newRow("COMBO_A") << int(types::COMBO_A) << 2;
        QTest::newRow("COMBO_B") << int(types::COMBO_B) << 2;
        QTest::newRow("COMBO_C") << int(types::COMBO_C) << 1;
        QTest::newRow("COMBO_D") << int(types::COMBO_D) << 1;
    }
    void theListFollowsTheLevel() {
        QFETCH(int, level);
        QFETCH(int, shown);
        Scene scene;
        Devices d;
        holdAccount(scene, d, types::ProductLevel(level));
        d.own.userDevices.set({device("kept")});
        runTask(d.devices.refreshUserDeviceInfo());
        QVERIFY(scene.waitForCalls("GetUser", 1));
        QVERIFY(waitUntil([&] { return d.own.userDevices.get().size() == shown; }));
        QTest::qWait(50);
        QCOMPARE(d.own.userDevices.get().size(), shown);
        QVERIFY(controller<UserController>().userDevices.get().isEmpty());
    }

    // An unbind the service takes renews the list; a refused one answers false and leaves it.
    void unbindRenewsTheList() {
        Scene scene;
        Devices d;
        holdAccount(scene, d, types::COMBO_A);
        scene.service().failNext(QStringLiteral("UnbindDevice"), 5, QStringLiteral("gone"));
        QVERIFY(!runTask(d.devices.unbindDevice(QStringLiteral("b"))));
        QCOMPARE(scene.service().callCount("GetUserDevices"), 0);
        QVERIFY(runTask(d.devices.unbindDevice(QStringLiteral("b"))));
        QVERIFY(waitUntil([&] { return d.own.userDevices.get().size() == 1; }));
        QCOMPARE(d.own.userDevices.get()[0].id(), "a");
        const auto without = runTask(d.devices.getUserDevices(QStringLiteral("a")));
        QVERIFY(without.isEmpty());
    }
};

QTEST_MAIN(AccountDevicesTest)
#include "test_account_devices.moc"
