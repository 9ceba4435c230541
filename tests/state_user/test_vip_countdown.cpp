// The VIP countdown on its own: it counts the time of the account it was given, and an end it
// handles reaches the tunnel through its peers; the reminder asks the peers for the page.
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/page_index.h"
#include "app/pages/controllers/system_controller.h"
#include "app/pages/controllers/user_mirror.h"
#include "app/pages/controllers/vip_countdown.h"
#include "app/shared/detach.h"
#include "tests/state_user/account_parts.h"
#include "tests/support/cards.h"

#include <QDialog>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using state_user_testing::Scene;
using testing_support::runTask;
using testing_support::topCard;
using testing_support::waitUntil;

namespace {

constexpr qint64 kDay = 86400;

// A countdown over an account of its own, with the scene's peers.
struct Counting : account_parts::MirroredAccount {
    VipCountdown countdown{own, mirror, account_parts::scenePeers(),
                           controller<SystemController>()};
};

QList<int> parts(const UserAccount& a) {
    return {a.vipDaysLeft.get(), a.vipHoursLeft.get(), a.vipMinutesLeft.get(),
            a.vipSecondsLeft.get()};
}

}  // namespace

class VipCountdownTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { testing_support::closeCards(); }

    // The time left is its own account's; the registry's account is not touched.
    void countsItsAccountsTime() {
        Scene scene;
        Counting c;
        c.own.user.set(account_parts::account("7", vuraze::types::COMBO_B,
                                              scene.nowSeconds() + 2 * kDay + 3 * 3600 + 61));
        c.countdown.getVIPDaysLeft(nullptr);
        QCOMPARE(parts(c.own), (QList<int>{2, 3, 1, 1}));
        QVERIFY(c.own.countdownRunning);
        QCOMPARE(parts(controller<UserController>()), (QList<int>{0, 0, 0, 0}));
        c.own.user.set(account_parts::account("7", vuraze::types::COMBO_B, 0));
        c.countdown.retrieveVIPTimeLeft(false);
        QCOMPARE(parts(c.own), (QList<int>{0, 0, 0, 0}));
    }

    // The end: the countdown stops, the expired notice is raised, and a second after the
    // refresh the peers stop the tunnel.
    void theEndStopsTheTunnelThroughThePeers() {
        Scene scene;
        Counting c;
        c.own.user.set(account_parts::account("7", vuraze::types::COMBO_B, scene.nowSeconds() - 5));
        c.own.hasUser.set(true);
        ManualClock& clock = scene.clock();
        clock.drivePauses();
        auto ended = std::make_shared<bool>(false);
        auto tick = [](VipCountdown* countdown, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await countdown->countdownTick();
            *done = true;
        };
        detach(tick(&c.countdown, ended), QStringLiteral("tick"));
        QVERIFY(testing_support::pauseUnderWay(clock, 250ms));
        clock.advance(250);
        QVERIFY(testing_support::pauseUnderWay(clock, 1s));
        QCOMPARE(scene.service().callCount("StopTunnel"), 0);
        clock.advance(1000);
        QVERIFY(waitUntil([&] { return *ended; }));
        QVERIFY(scene.waitForCalls("StopTunnel", 1));
        QVERIFY(!c.own.countdownRunning);
        QVERIFY(c.own.vipExpired.get());
    }

    // The expiring reminder shows on the account page only, which the peers report.
    void theReminderAsksThePeersForThePage_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("shown");
        QTest::newRow("account page") << int(PageIndex::account) << true;
        QTest::newRow("home page") << int(PageIndex::home) << false;
    }
    void theReminderAsksThePeersForThePage() {
        QFETCH(int, page);
        QFETCH(bool, shown);
        Scene scene;
        Counting c;
        controller<HomeController>().goToPage(page);
        c.own.user.set(
            account_parts::account("7", vuraze::types::COMBO_B, scene.nowSeconds() + kDay));
        c.countdown.retrieveVIPTimeLeft(false);
        c.countdown.checkVIPdaysLeft(nullptr);
        if (shown) {
            QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        } else {
            QTest::qWait(100);
            QVERIFY(topCard() == nullptr);
        }
    }
};

QTEST_MAIN(VipCountdownTest)
#include "test_vip_countdown.moc"
