// The account controller against the stand-in service: the user stream and what each delivered
// user sets off, the refreshes, the VIP countdown and its reminder card.
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/model/google_analytics.h"
#include "app/shared/detach.h"
#include "tests/state_user/scene.h"
#include "tests/support/cards.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using state_user_testing::Scene;
using state_user_testing::turn;
using testing_support::ConsoleCapture;
using testing_support::runTask;
using testing_support::topCard;
using testing_support::waitUntil;
using vuraze::types::User;

namespace {

// Account expiries are in seconds, as nowSeconds() gives them, while the manual clock advances in
// milliseconds, so a use of these constants with advance() needs a factor of 1000.
constexpr qint64 kDay = 86400;
constexpr qint64 kHour = 3600;

// Builds an enabled user whose paid period and VIP period are the same 30 days, both ending at
// expireTime. A test that needs the two to differ moves vip_expire_time afterwards.
User account(const char* id, vuraze::types::ProductLevel level, qint64 expireTime,
             vuraze::types::VipType vip = vuraze::types::VIP) {
    User u;
    u.set_user_id(id);
    u.set_email("someone@example.com");
    u.set_state(vuraze::types::ENABLE);
    u.set_product_level(level);
    u.set_expire_time(expireTime);
    // The start is derived from the end: an expiry at now + 10 days gives a start at now - 20
    // days, so even an account that has just expired has a period of full length.
    u.set_begin_time(expireTime - 30 * kDay);
    u.set_vip_type(vip);
    u.set_vip_begin_time(expireTime - 30 * kDay);
    u.set_vip_expire_time(expireTime);
    return u;
}

// Looks through the labels at any depth below the card and accepts a substring, so the expected
// text may be surrounded by other words. The card must not be null.
bool cardShows(QDialog* card, const QString& text) {
    for (QLabel* label : card->findChildren<QLabel*>()) {
        if (label->text().contains(text)) {
            return true;
        }
    }
    return false;
}

// The card's button with this text, or (for an empty text) its other control: the close mark.
QAbstractButton* cardButton(QDialog* card, const QString& buttonText, bool closeMark) {
    for (QAbstractButton* b : card->findChildren<QAbstractButton*>()) {
        // The flag inverts the text match. With closeMark false the visible button bearing
        // buttonText is returned; with closeMark true it is the first visible button with a
        // different text. To find the close mark, a caller therefore passes the text of the action
        // button, and the card must show no third button for the result to be unambiguous.
        if (b->isVisible() && (b->text() == buttonText) != closeMark) {
            return b;
        }
    }
    return nullptr;
}

}  // namespace

// Tests reach the controller in two ways: through the stream, by changing the service's current
// account, or by setting the mirrored user directly when only the local logic matters. Delays are
// checked at their edge: put pauses on the manual clock, start the operation, advance to one
// millisecond short, check that nothing happened, then advance the last millisecond.
class UserControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Scene> scene;
    // Not owned here. It is looked up after the scene is built and cleared before the scene goes,
    // so it must not be used outside a running test.
    UserController* user = nullptr;

    // Starts the user stream and waits until it is open.
    void startStream() {
        // The task is detached rather than awaited because it keeps reopening the stream whenever
        // one ends. A failed check below leaves only this helper: the failure is recorded, but the
        // calling test continues.
        detach(user->init(), QStringLiteral("UserController::init"));
        QVERIFY(waitUntil([&] { return scene->service().openStreams("WatchUser") == 1; }));
    }

    // Starts a countdown tick; the flag tells when it has ended.
    std::shared_ptr<bool> startTick() {
        // The flag is shared because the detached coroutine may still be suspended after
        // startTick, or even the test that called it, has returned.
        auto ended = std::make_shared<bool>(false);
        // The lambda takes its pointer and flag as parameters instead of capturing them.
        // Parameters are copied into the coroutine's frame, whereas captures live in the closure
        // object, which is destroyed when startTick returns while the tick may still be paused.
        auto tick = [](UserController* users, std::shared_ptr<bool> done) -> QCoro::Task<> {
            co_await users->countdownTick();
            *done = true;
        };
        detach(tick(user, ended), QStringLiteral("countdown tick"));
        return ended;
    }

    // Runs a countdown tick that handles an end: the account is refreshed (its quarter second
    // for the service's pushed user passes on the scene's driving clock), and the tunnel stops
    // one second after that, not sooner. A refresh of a sign-out may pause beside them.
    void tickThroughTheEnd(int stopsBefore) {
        ManualClock& clock = scene->clock();
        // Pauses have to be on the manual clock before the tick starts; otherwise the tick's first
        // pause would not wait for the advances below.
        clock.drivePauses();
        const std::shared_ptr<bool> ended = startTick();
        // The clock moves only once the expected pause has begun. Time advanced before that would
        // not count towards the pause, and the tick would stay suspended.
        QVERIFY(testing_support::pauseUnderWay(clock, 250ms));
        clock.advance(250);
        QVERIFY(testing_support::pauseUnderWay(clock, 1s));
        // At 999 ms of the second pause the tick must still be unfinished and StopTunnel uncalled;
        // the single millisecond that follows releases both. This pins the delay from both sides.
        clock.advance(999);
        QVERIFY(turn());
        QVERIFY(!*ended);
        QCOMPARE(scene->service().callCount("StopTunnel"), stopsBefore);
        clock.advance(1);
        QVERIFY(waitUntil([&] { return *ended; }));
        QVERIFY(scene->waitForCalls("StopTunnel", stopsBefore + 1));
    }

    // Presses the open card's button and checks that it led to the subscription page, naming
    // its prompt, with or without a refresh of the user.
    void pressForPurchase(const QString& button, const QString& payingSrc, bool refreshesUser) {
        // Taken before the click, since the click itself may set off the refresh that is counted
        // below.
        const int getUserBefore = scene->service().callCount("GetUser");
        cardButton(topCard(), button, false)->click();
        QVERIFY(waitUntil([] { return controller<HomeController>().pageIndex.get() == 1; }));
        QCOMPARE(controller<GoogleAnalytics>().payingSrc, payingSrc);
        if (refreshesUser) {
            QVERIFY(scene->waitForCalls("GetUser", getUserBefore + 1));
        } else {
            // The absence of a call cannot be waited for, so some real time is allowed in which an
            // unwanted GetUser would show up.
            QTest::qWait(50);
            QCOMPARE(scene->service().callCount("GetUser"), getUserBefore);
        }
    }

private slots:
    // Qt Test runs this before each test function and again for each data row, so call counts,
    // preferences and the clock start anew even between rows.
    void init() {
        scene = std::make_unique<Scene>();
        user = &controller<UserController>();
    }
    // Runs after a failed test as well, so cards may still be open. Each is rejected and its
    // events processed before the next is looked up, and all this happens while the scene still
    // exists.
    void cleanup() {
        while (QDialog* card = topCard()) {
            card->reject();
            QCoreApplication::processEvents();
        }
        user = nullptr;
        scene.reset();
    }

    // The stream is opened before the account becomes current, so the mirror starts empty and the
    // spy sees the arrival. The user name and the device limit are filled in only to show that the
    // mirror leaves them out.
    void theFirstUserFillsTheMirrorAndSetsOffTheReloads() {
        const qint64 now = scene->nowSeconds();
        User a = account("1001", vuraze::types::COMBO_B, now + 10 * kDay);
        a.set_user_name("someone");
        a.set_max_online_devices(5);
        const QString id = scene->state().addAccount(a);
        startStream();
        // Set before the user arrives, because the arrival starts the voucher delay that is
        // measured at the end of the test.
        scene->clock().drivePauses();
        QSignalSpy userChanged(&user->user, &ObservableBase::changed);
        const int notifyBefore = scene->service().callCount("GetNotify");

        scene->state().setCurrentUser(id);

        QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
        QCOMPARE(userChanged.count(), 1);  // all ten fields in one change
        const User& u = user->user.get();
        QCOMPARE(u.user_id(), "1001");
        QCOMPARE(u.email(), "someone@example.com");
        QCOMPARE(u.product_level(), vuraze::types::COMBO_B);
        QCOMPARE(u.expire_time(), now + 10 * kDay);
        QCOMPARE(u.vip_expire_time(), now + 10 * kDay);
        QVERIFY(u.user_name().empty());  // not mirrored
        QCOMPARE(u.max_online_devices(), 0);
        QCOMPARE(scene->prefs().getString("user.userid"), std::optional<QString>("1001"));
        // COMBO_B counts as a paid level, so the open-app ad flag is turned off.
        QCOMPARE(scene->prefs().getBool("showopenappad"), std::optional<bool>(false));
        QVERIFY(scene->waitForCalls("GetNotify", notifyBefore + 1));
        // The expiry lies ahead: no node refresh for this user.
        QCOMPARE(scene->service().callCount("RefreshNode"), 0);
        // The vouchers follow 2 s later.
        QCOMPARE(scene->clock().timersWaiting(), 1);
        // One millisecond short of two seconds the timer is still waiting and no voucher request
        // has gone out; the next millisecond makes the total 2000 and triggers it.
        scene->clock().advance(1999);
        QVERIFY(turn());
        QCOMPARE(scene->clock().timersWaiting(), 1);
        QCOMPARE(scene->service().callCount("GetUserPromotions"), 0);
        scene->clock().advance(1);
        QVERIFY(scene->waitForCalls("GetUserPromotions", 1));
    }

    void theSameUserAgainChangesNothingButReloadsNotifications() {
        const qint64 now = scene->nowSeconds();
        const QString id =
            scene->state().addAccount(account("1001", vuraze::types::COMBO_B, now + 10 * kDay));
        scene->state().setCurrentUser(id);
        startStream();
        QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
        // Removing both preferences shows which of them a repeated user writes again: the id stays
        // absent, while the ad flag comes back as false.
        scene->prefs().remove("user.userid");
        scene->prefs().remove("showopenappad");
        QSignalSpy userChanged(&user->user, &ObservableBase::changed);
        QSignalSpy hasUserChanged(&user->hasUser, &ObservableBase::changed);
        const int notifyBefore = scene->service().callCount("GetNotify");

        runTask(user->getUser());  // the service pushes the same user again
        QVERIFY(scene->waitForCalls("GetNotify", notifyBefore + 1));
        QCOMPARE(userChanged.count(), 0);
        QCOMPARE(hasUserChanged.count(), 0);
        QCOMPARE(scene->prefs().getString("user.userid"), std::nullopt);
        QCOMPARE(scene->prefs().getBool("showopenappad"), std::optional<bool>(false));

        // Only the SVIP expiry moves: one notification.
        User changed = user->user.get();
        // Just one field of the mirrored user is altered, and only on the service's side, so the
        // new value has to come back through the stream. The user signals its change, but hasUser
        // stays quiet because its value is still true.
        changed.set_vip_expire_time(now + 20 * kDay);
        scene->state().updateAccount(changed);
        QVERIFY(waitUntil([&] { return userChanged.count() == 1; }));
        QCOMPARE(user->user.get().vip_expire_time(), now + 20 * kDay);
        QCOMPARE(hasUserChanged.count(), 0);
    }

    void anExpiredUserRefreshesTheNodes() {
        // One second in the past is enough to count as expired. The first test covers the opposite
        // case, where an expiry ahead causes no node refresh.
        const QString id = scene->state().addAccount(
            account("1001", vuraze::types::COMBO_B, scene->nowSeconds() - 1));
        scene->state().setCurrentUser(id);
        startStream();
        QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
        QVERIFY(scene->waitForCalls("RefreshNode", 1));
    }

    void theUserGoes() {
        const QString id = scene->state().addAccount(
            account("1001", vuraze::types::COMBO_B, scene->nowSeconds() + kDay));
        scene->state().setCurrentUser(id);
        startStream();
        QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
        auto& vouchers = controller<VoucherController>();
        // The list, the count and the selection are filled by hand so that the clearing at
        // sign-out can be observed; empty values would pass without it.
        vouchers.vouchers.append(std::make_shared<Voucher>());
        vouchers.unclaimedCount.set(2);
        vouchers.selectedVoucher.set(vouchers.vouchers.first());
        const int notifyBefore = scene->service().callCount("GetNotify");
        const int getUserBefore = scene->service().callCount("GetUser");

        // An empty id leaves the service with no current account, which reaches the controller as
        // a sign-out.
        scene->state().setCurrentUser(QString());
        QVERIFY(waitUntil([&] { return !user->hasUser.get(); }));
        QVERIFY(user->user.get().user_id().empty());
        QCOMPARE(user->user.get().expire_time(), 0);
        QVERIFY(vouchers.vouchers.isEmpty());
        QCOMPARE(vouchers.unclaimedCount.get(), 0);
        QCOMPARE(vouchers.selectedVoucher.get(), nullptr);
        QVERIFY(scene->waitForCalls("GetNotify", notifyBefore + 1));
        QVERIFY(scene->waitForCalls("GetUser", getUserBefore + 1));  // refreshInfo
        QVERIFY(scene->waitForCalls("RefreshNode", 1));
        // The stored user id survives the sign-out and still names the last account, while the ad
        // flag goes back to true as for a free user.
        QCOMPARE(scene->prefs().getString("user.userid"), std::optional<QString>("1001"));
        QCOMPARE(scene->prefs().getBool("showopenappad"), std::optional<bool>(true));
    }

    void noUserWhileNoneWasThereOnlyWritesTheAdFlag() {
        scene->service().setQuiet("WatchUser");
        startStream();
        User none;
        // A user id of "-1" stands for nobody: hasUser stays false and no id is stored.
        none.set_user_id("-1");
        // Starts at the opposite value, so a true read later can only have been written in answer
        // to the pushed message.
        scene->prefs().setBool("showopenappad", false);
        scene->service().push("WatchUser", none);
        QVERIFY(waitUntil([&] { return scene->prefs().getBool("showopenappad") == true; }));
        QTest::qWait(100);
        QCOMPARE(scene->service().callCount("GetNotify"), 0);
        QCOMPARE(scene->service().callCount("RefreshNode"), 0);
        QVERIFY(!user->hasUser.get());
        QCOMPARE(scene->prefs().getString("user.userid"), std::nullopt);
    }

    void adFlagFollowsTheLevel_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("flag");
        QTest::newRow("free") << int(vuraze::types::COMBO_A) << true;
        QTest::newRow("paid B") << int(vuraze::types::COMBO_B) << false;
        QTest::newRow("paid D") << int(vuraze::types::COMBO_D) << false;
    }
    // The free level COMBO_A turns the flag on and the paid levels turn it off. The expiry lies a
    // day ahead in each row, so the level alone makes the difference.
    void adFlagFollowsTheLevel() {
        QFETCH(int, level);
        QFETCH(bool, flag);
        startStream();
        scene->state().setCurrentUser(scene->state().addAccount(account(
            "7", static_cast<vuraze::types::ProductLevel>(level), scene->nowSeconds() + kDay)));
        QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
        QCOMPARE(scene->prefs().getBool("showopenappad"), std::optional<bool>(flag));
    }

    // A normal end reopens the stream at once; a failure prints its line and pauses 2 s.
    void theStreamComesBack() {
        // Created before the stream fails, since it has to be in place when the error line is
        // printed.
        ConsoleCapture console;
        startStream();
        scene->service().endStreams("WatchUser");
        // The first call came from startStream, so the reopening is the second. It has to come
        // within a second, which leaves no room for the 2 s pause of the failure path.
        QVERIFY(scene->waitForCalls("WatchUser", 2, 1000));
        QVERIFY(waitUntil([&] { return scene->service().openStreams("WatchUser") == 1; }));

        scene->clock().drivePauses();
        scene->service().failStreams("WatchUser", 14, QStringLiteral("service went away"));
        QVERIFY(waitUntil([&] {
            return console.contains(QStringLiteral(
                "watchUser is error gRPC Error (code: 14, codeName: UNAVAILABLE, message: "
                "service went away)"));
        }));
        // 1999 ms pass here and 1 ms below, which makes up the 2 s pause. The call count must stay
        // at 2 until the last millisecond and then reach 3.
        QVERIFY(testing_support::passPause(scene->clock(), 1999ms));
        QCoreApplication::processEvents();
        QVERIFY2(scene->service().callCount("WatchUser") == 2, "reopened before its pause");
        scene->clock().advance(1);
        QVERIFY(scene->waitForCalls("WatchUser", 3, 5000));

        // A stream refused at its opening goes the same way.
        scene->service().failNext("WatchUser", 14, QStringLiteral("not yet"));
        // Ending the open stream normally makes the controller reopen at once, and that fourth
        // call is the one refused by failNext. After the 2 s pause the fifth call succeeds and one
        // stream is open again.
        scene->service().endStreams("WatchUser");
        QVERIFY(scene->waitForCalls("WatchUser", 4, 5000));
        QVERIFY(testing_support::passPause(scene->clock(), 2s));
        QVERIFY(scene->waitForCalls("WatchUser", 5, 5000));
        QVERIFY(waitUntil([&] { return scene->service().openStreams("WatchUser") == 1; }));
    }

    void refreshInfoSetsIsPaidAndAlwaysAnswersTrue_data() {
        QTest::addColumn<bool>("getUserFails");
        QTest::newRow("service answers") << false;
        QTest::newRow("GetUser fails") << true;
    }
    void refreshInfoSetsIsPaidAndAlwaysAnswersTrue() {
        QFETCH(bool, getUserFails);
        const QString id = scene->state().addAccount(
            account("1001", vuraze::types::COMBO_C, scene->nowSeconds() + kDay));
        scene->state().setCurrentUser(id);
        startStream();
        QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
        // The user is already mirrored with a paid level, yet the paid flag is still off: the
        // stream does not set it, refreshInfo does.
        QVERIFY(!user->isPaid.get());
        if (getUserFails) {
            // Only the next GetUser fails. The mirrored user stays as it was, so the paid flag can
            // still be derived from it and the answer is still true.
            scene->service().failNext("GetUser", 14, QStringLiteral("gone"));
        }
        // The paid flag is read once the service's pushed user has had its second to arrive.
        ManualClock& clock = scene->clock();
        clock.drivePauses();
        // The optional keeps "not answered yet" apart from an answer of false, and it is shared
        // because the detached task writes to it after its pause.
        auto answer = std::make_shared<std::optional<bool>>();
        auto refresh = [](UserController* users,
                          std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            *out = co_await users->refreshInfo();
        };
        detach(refresh(user, answer), QStringLiteral("refreshInfo"));
        QVERIFY(testing_support::pauseUnderWay(clock, 1s));
        clock.advance(999);
        QVERIFY(turn());
        QVERIFY(!answer->has_value());
        QVERIFY(!user->isPaid.get());
        clock.advance(1);
        QVERIFY(waitUntil([&] { return answer->has_value(); }));
        // The first star goes through the shared pointer and the second through the optional, so
        // this checks the answer itself and not merely that there is one.
        QVERIFY(**answer);
        QVERIFY(user->isPaid.get());
        QVERIFY(scene->waitForCalls("RefreshNode", 1));
    }

    // ---- VIP time left ----

    void timeLeftCountsToTheCountedExpiry() {
        const qint64 now = scene->nowSeconds();
        // The user is set directly, without a stream. Both expiries are 3 days and 2 hours ahead,
        // which splits into 3, 2, 0 and 0.
        User u = account("5", vuraze::types::COMBO_B, now + 3 * kDay + 2 * kHour);
        user->user.set(u);
        user->retrieveVIPTimeLeft(false);
        QCOMPARE(user->vipDaysLeft.get(), 3);
        QCOMPARE(user->vipHoursLeft.get(), 2);
        QCOMPARE(user->vipMinutesLeft.get(), 0);
        QCOMPARE(user->vipSecondsLeft.get(), 0);

        // For an SVIP user the counted expiry is vip_expire_time, even though expire_time is still
        // days away. It lies 3630 s ahead, so the parts read 0 days, 1 hour and 30 seconds.
        u.set_vip_type(vuraze::types::SVIP);
        u.set_vip_expire_time(now + kHour + 30);
        user->user.set(u);
        user->retrieveVIPTimeLeft(false);
        QCOMPARE(user->vipDaysLeft.get(), 0);
        QCOMPARE(user->vipHoursLeft.get(), 1);
        QCOMPARE(user->vipSecondsLeft.get(), 30);

        // Without an expire_time no time is shown, although the SVIP time still has an hour to
        // run; only the forced call below ignores this.
        u.set_expire_time(0);
        user->user.set(u);
        user->retrieveVIPTimeLeft(false);
        QCOMPARE(user->vipHoursLeft.get(), 0);
        user->retrieveVIPTimeLeft(true);  // force: counts to the SVIP time all the same
        QCOMPARE(user->vipHoursLeft.get(), 1);
    }

    // The expiry is handled at the first tick at or past it, even when the tick that would have
    // read zero never came, and only once.
    void theExpiryIsHandledOnceEvenAfterASkippedSecond() {
        const qint64 now = scene->nowSeconds();
        const QString id = scene->state().addAccount(account("5", vuraze::types::COMBO_B, now + 1));
        scene->state().setCurrentUser(id);
        startStream();
        QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
        // Starts the countdown and fills the parts at once, so the one remaining second can be
        // read before any tick.
        user->getVIPDaysLeft(nullptr);
        QVERIFY(user->countdownRunning);
        QCOMPARE(user->vipSecondsLeft.get(), 1);

        scene->clock().advance(2000);  // the second in which all parts read 0 is skipped
        tickThroughTheEnd(0);
        QVERIFY(!user->countdownRunning);
        QVERIFY(user->vipExpired.get());
        // Only a minimum is checked, as the number of node refreshes on this path is not fixed by
        // this test; the count that must be exact is that of StopTunnel below.
        QVERIFY(scene->service().callCount("RefreshNode") >= 1);

        // A later tick (the home page started the countdown again) does not handle it twice.
        user->getVIPDaysLeft(nullptr);
        // The restarted countdown finds the end already handled. StopTunnel stays at 1 after a
        // further 100 ms of real time, so the tunnel is not stopped again under the user.
        runTask(user->countdownTick(), 5000);
        QTest::qWait(100);
        QCOMPARE(scene->service().callCount("StopTunnel"), 1);
    }

    // After the expiry no time is left: all four parts read 0 (never the remainder of the
    // negative difference, which half a minute after the end would read 0:0:0:30 and keep the
    // countdown going), and the first tick there handles the end.
    void pastTheExpiryShowsNoTimeAndEndsAtOnce_data() {
        QTest::addColumn<qint64>("since");
        QTest::newRow("30 seconds after") << qint64(30);
        QTest::newRow("an hour after") << qint64(kHour);
        QTest::newRow("two days after") << qint64(2 * kDay);
    }
    void pastTheExpiryShowsNoTimeAndEndsAtOnce() {
        QFETCH(qint64, since);
        // Reads the controller anew at each call, so the same helper serves for the check before
        // the tick and the one after it.
        const auto parts = [&] {
            return QList<int>{user->vipDaysLeft.get(), user->vipHoursLeft.get(),
                              user->vipMinutesLeft.get(), user->vipSecondsLeft.get()};
        };
        const qint64 now = scene->nowSeconds();
        const QString id =
            scene->state().addAccount(account("5", vuraze::types::COMBO_B, now - since));
        scene->state().setCurrentUser(id);
        startStream();
        QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
        user->getVIPDaysLeft(nullptr);
        QCOMPARE(parts(), (QList<int>{0, 0, 0, 0}));
        // The countdown starts even with no time left, because it is the tick that handles the
        // end; refusing to start would leave the expiry unhandled.
        QVERIFY(user->countdownRunning);
        tickThroughTheEnd(0);
        QVERIFY(!user->countdownRunning);
        QVERIFY(user->vipExpired.get());
        QCOMPARE(parts(), (QList<int>{0, 0, 0, 0}));
    }

    void anSvipEndWithPaidTimeLeftKeepsCounting() {
        const qint64 now = scene->nowSeconds();
        User u = account("5", vuraze::types::COMBO_D, now + 5 * kDay, vuraze::types::SVIP);
        // The two expiries are split: the SVIP time ends in one second while five days of paid
        // time remain.
        u.set_vip_expire_time(now + 1);
        const QString id = scene->state().addAccount(u);
        scene->state().setCurrentUser(id);
        startStream();
        QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
        user->getVIPDaysLeft(nullptr);
        // The service ends the SVIP time: the refreshed user is a VIP with paid time left.
        u.set_vip_type(vuraze::types::VIP);
        // The service gets the new type first, so that the refresh made by the tick fetches a VIP
        // user.
        scene->state().updateAccount(u);
        QVERIFY(waitUntil([&] { return !user->isUserSVIP(); }));
        // The mirror is put back to SVIP after the service's change has arrived. This recreates
        // the moment at which the SVIP time runs out locally before the controller has heard of
        // it.
        u.set_vip_type(vuraze::types::SVIP);
        user->user.set(u);  // as the countdown last saw it

        scene->clock().advance(1000);
        const int getUserBefore = scene->service().callCount("GetUser");
        // The refresh's quarter second for the pushed user passes on the driving clock.
        ManualClock& clock = scene->clock();
        clock.drivePauses();
        const std::shared_ptr<bool> ended = startTick();
        QVERIFY(testing_support::pauseUnderWay(clock, 250ms));
        clock.advance(250);
        // Here the tick ends after the quarter second alone. The refreshed user still has paid
        // time, so the countdown goes on and vipExpired stays false, yet the tunnel is still
        // stopped once.
        QVERIFY(waitUntil([&] { return *ended; }));
        QVERIFY(user->countdownRunning);
        QVERIFY(!user->vipExpired.get());
        QVERIFY(scene->service().callCount("GetUser") > getUserBefore);
        QVERIFY(scene->waitForCalls("StopTunnel", 1));
    }

    // Every sign-out ends the countdown that runs then, with its refresh and the tunnel's stop;
    // the end of an earlier countdown does not count for a later one.
    void aSignOutEndsTheCountdown() {
        const QString id = scene->state().addAccount(
            account("5", vuraze::types::COMBO_B, scene->nowSeconds() + kDay));
        startStream();
        for (int signOut = 1; signOut <= 2; ++signOut) {
            scene->state().setCurrentUser(id);
            QVERIFY(waitUntil([&] { return user->hasUser.get(); }));
            user->getVIPDaysLeft(nullptr);
            QVERIFY(user->countdownRunning);
            // A tick with the user present leaves the countdown running, so the stop seen
            // afterwards is due to the sign-out.
            runTask(user->countdownTick(), 5000);
            QVERIFY(user->countdownRunning);
            scene->state().setCurrentUser(QString());
            QVERIFY(waitUntil([&] { return !user->hasUser.get(); }));
            // The argument is the number of tunnel stops so far: 0 on the first pass and 1 on the
            // second. A second sign-out that was ignored would leave the count at 1 and fail.
            tickThroughTheEnd(signOut - 1);
            QVERIFY(!user->countdownRunning);
            QVERIFY(!user->vipExpired.get());  // nobody's VIP ended
        }
    }

    // ---- the VIP-expiring reminder ----

    void reminderGating_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<QString>("stored");  // "-": none; else seconds before now, or text
        QTest::addColumn<bool>("shown");
        // 2 days and 23 hours reads as 2 days left, just inside the limit; the row with 3 days and
        // 2 hours reads as 3 and shows nothing.
        const qint64 soon = 2 * kDay + 23 * kHour;
        QTest::newRow("account page, 2d23h, never reminded") << 3 << soon << "-" << true;
        QTest::newRow("another page") << 0 << soon << "-" << false;
        QTest::newRow("3 days or more") << 3 << 3 * kDay + 2 * kHour << "-" << false;
        // 71940 s is 19 h 59 min and 72000 s is exactly 20 h, so the two rows enclose the limit,
        // and the 20 h mark itself already allows a new card.
        QTest::newRow("reminded 19h59m ago") << 3 << soon << "71940" << false;
        QTest::newRow("reminded 20h ago") << 3 << soon << "72000" << true;
        QTest::newRow("stored time unreadable") << 3 << soon << "yesterday" << true;
    }
    void reminderGating() {
        QFETCH(int, page);
        QFETCH(qint64, left);
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        user->user.set(account("5", vuraze::types::COMBO_B, scene->nowSeconds() + left));
        controller<HomeController>().pageIndex.set(page);
        bool isNumber = false;
        // The conversion fails for both "-" and "yesterday". The first then stores nothing, the
        // second is stored as it stands, and a number becomes a timestamp that many seconds before
        // the clock's present.
        const qint64 ago = stored.toLongLong(&isNumber);
        if (isNumber) {
            scene->prefs().setString(
                "vipexpirationlastcheckdate",
                scene->clock().now().addSecs(-ago).toString(Qt::ISODateWithMs));
        } else if (stored != QLatin1String("-")) {
            scene->prefs().setString("vipexpirationlastcheckdate", stored);
        }
        scene->clock().drivePauses();
        user->getVIPDaysLeft(nullptr);
        // Counted after the countdown has started but before the tick, so that the card's own
        // timer is the only possible addition.
        const int waiting = scene->clock().timersWaiting();  // the countdown's next second
        runTask(user->countdownTick());
        // The card is decided at the tick and comes 20 ms later.
        QCOMPARE(scene->clock().timersWaiting(), waiting + int(shown));
        if (!shown) {
            return;
        }
        // The card must be absent at 19 ms and appear at 20 ms.
        scene->clock().advance(19);
        QVERIFY(turn());
        QCOMPARE(topCard(), nullptr);
        scene->clock().advance(1);
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        QVERIFY(cardShows(topCard(), S::current().vipalmostexpirednote()));
        QVERIFY(cardShows(topCard(), S::current().importnote()));
    }

    // Closing the card remembers the moment; no new card for 20 hours.
    void closingTheReminderPausesItFor20Hours() {
        user->user.set(account("5", vuraze::types::COMBO_B, scene->nowSeconds() + 2 * kDay));
        controller<HomeController>().pageIndex.set(3);
        // The stored time has to be that of the tick which decided on the card, not that of the
        // click, which comes 20 ms later on the clock.
        const QDateTime decided = scene->clock().now();
        scene->clock().drivePauses();
        user->getVIPDaysLeft(nullptr);
        runTask(user->countdownTick());
        scene->clock().advance(20);
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        QAbstractButton* close = cardButton(topCard(), S::current().extendnow(), true);
        QVERIFY(close);
        close->click();
        QVERIFY(waitUntil(
            [&] { return scene->prefs().getString("vipexpirationlastcheckdate").has_value(); }));
        const auto stored = scene->prefs().getString("vipexpirationlastcheckdate");
        QCOMPARE(QDateTime::fromString(*stored, Qt::ISODateWithMs), decided);

        // The countdown ticks once at each move of the clock (the seconds in between are
        // skipped); only the next second of it waits after a tick without a card.
        scene->clock().advance(19 * kHour * 1000 - 20);
        QVERIFY(turn());
        QCOMPARE(scene->clock().timersWaiting(), 1);
        scene->clock().advance(kHour * 1000);
        QVERIFY(turn());
        // The second timer is the card's 20 ms delay, beside the countdown's next second.
        QCOMPARE(scene->clock().timersWaiting(), 2);
        scene->clock().advance(20);
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
    }

    void theReminderButtonOpensTheSubscriptionPage() {
        user->user.set(account("5", vuraze::types::COMBO_B, scene->nowSeconds() + 2 * kDay));
        controller<HomeController>().pageIndex.set(3);
        scene->clock().drivePauses();
        user->getVIPDaysLeft(nullptr);
        runTask(user->countdownTick());
        scene->clock().advance(20);
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        pressForPurchase(S::current().extendnow(), QStringLiteral("vip_expiring_extend_now"), true);
        // Using the action button counts as having been reminded, just as closing the card does.
        QVERIFY(scene->prefs().getString("vipexpirationlastcheckdate").has_value());
    }

    void theFreeRouteCardIsForFreeUsersOnly_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("shown");
        QTest::newRow("free") << int(vuraze::types::COMBO_A) << true;
        QTest::newRow("paid") << int(vuraze::types::COMBO_B) << false;
    }
    void theFreeRouteCardIsForFreeUsersOnly() {
        QFETCH(int, level);
        QFETCH(bool, shown);
        user->user.set(account("5", static_cast<vuraze::types::ProductLevel>(level),
                               scene->nowSeconds() + kDay));
        user->showVIPPurchaseDialogForFreeUserNetworkIssue(nullptr);
        if (!shown) {
            QTest::qWait(50);
            QCOMPARE(topCard(), nullptr);
            return;
        }
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        QVERIFY(cardShows(topCard(), S::current().freeUserNetworkIssue()));
        pressForPurchase(S::current().billingPlan(), QStringLiteral("free_user_network_issue"),
                         false);
    }

    // The home page shows a free user the end of the VIP time 3 s after it opens; a paid user
    // has nothing to be shown.
    void theExpiredNoticeFollowsThreeSecondsLater_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("shown");
        QTest::newRow("free") << int(vuraze::types::COMBO_A) << true;
        QTest::newRow("paid") << int(vuraze::types::COMBO_B) << false;
    }
    void theExpiredNoticeFollowsThreeSecondsLater() {
        QFETCH(int, level);
        QFETCH(bool, shown);
        user->user.set(account("5", static_cast<vuraze::types::ProductLevel>(level),
                               scene->nowSeconds() + kDay));
        // Set by hand as a precondition. The expiry in the account is a day ahead in both rows, so
        // the level alone decides whether the notice is due.
        user->vipExpired.set(true);
        scene->clock().drivePauses();
        user->delayedCtaHome();
        // For a paid user no timer is started at all, rather than one that does nothing when it
        // fires.
        QCOMPARE(scene->clock().timersWaiting(), int(shown));
        scene->clock().advance(2999);
        QVERIFY(turn());
        QVERIFY(!user->vipExpiredShown.get());
        scene->clock().advance(1);
        QVERIFY(turn());
        QCOMPARE(user->vipExpiredShown.get(), shown);
    }

    void theExpiredCardComesASecondLaterAndRefreshesTheUser() {
        user->user.set(account("5", vuraze::types::COMBO_A, scene->nowSeconds() - kDay));
        scene->clock().drivePauses();
        user->showVIPExpiredDialog(nullptr);
        scene->clock().advance(999);
        QVERIFY(turn());
        QVERIFY2(topCard() == nullptr, "shown before its second");
        scene->clock().advance(1);
        QVERIFY(waitUntil([] { return topCard() != nullptr; }));
        QVERIFY(cardShows(topCard(), S::current().vipExpiredMessage()));
        QVERIFY(cardShows(topCard(), S::current().importnote()));
        // Unlike the free-route card, this one refreshes the user when its button is pressed,
        // hence the last argument.
        pressForPurchase(S::current().extendnow(), QStringLiteral("vip_expired_extend_now"), true);
    }

    // Paid users may always connect; the others are asked about the build flavour, which the
    // desktop does not have, so they may connect too.
    void allowUserConnect_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("flavorAsked");
        QTest::newRow("paid") << int(vuraze::types::COMBO_B) << false;
        QTest::newRow("free") << int(vuraze::types::COMBO_A) << true;
    }
    void allowUserConnect() {
        QFETCH(int, level);
        QFETCH(bool, flavorAsked);
        ConsoleCapture console;
        user->user.set(account("5", static_cast<vuraze::types::ProductLevel>(level),
                               scene->nowSeconds() + kDay));
        QVERIFY(runTask(user->allowUserConnect()));
        // The flavour lookup prints its error line when it is tried, so the line's presence tells
        // which path was taken; the answer is true on both and could not show it.
        QCOMPARE(console.contains(QStringLiteral("flavor error=")), flavorAsked);
    }

    void signInForgetsTheReminderState() {
        // Both keys are given values first, so that their absence after the two calls proves a
        // removal.
        scene->prefs().setString("vipexpirationlastcheckdate", "2023-11-14T10:00:00.000");
        scene->prefs().setBool("user_vip_expired", true);
        UserController::initVIPdaysLeftCheckStatus(scene->prefs());
        UserController::initVIPdaysLeftFlagExpiration(scene->prefs());
        QVERIFY(!scene->prefs().containsKey("vipexpirationlastcheckdate"));
        QVERIFY(!scene->prefs().containsKey("user_vip_expired"));
    }
};

// The .moc include after this is needed because the Q_OBJECT class is defined in a .cpp file; its
// name has to follow the name of this source file.
ZENT_TEST_MAIN(UserControllerTest)
#include "test_user_controller.moc"
