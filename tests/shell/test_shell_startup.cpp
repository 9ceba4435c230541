// The controller registry and the start-up sequence.

#include "app/main/init_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/model/app_model.h"
#include "app/shared/app_context.h"
#include "app/shared/misc_util.h"
#include "tests/shell/shell_env.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QtTest>

using namespace std::chrono_literals;

class ShellStartupTest : public QObject {
    Q_OBJECT
private slots:
    void registryIsFilledInOrderBeforeTheFirstWait() {
        testing_support::ServiceFixture service;  // the start-up's calls wait for it
        ShellEnv env(false);
        ManualClock& clock = testing_support::driveClock(env.ctx);
        auto running = init_controller::initApp();
        // Registration runs without any wait: every entry stands as soon as the call returns.
        QCOMPARE(registry().names(), init_controller::registryOrder());
        QCOMPARE(registry().size(), 23);
        QVERIFY(runClockUntil(clock, [] { return init_controller::appInitialized().get(); }));
        // The service reported its set-up as done.
        QVERIFY(init_controller::checkNodeFinish());
        QCOMPARE(service.callCount("CheckAppInit"), 1);
    }

    // Without the local service the start-up waits (the assets version is asked for again every
    // second); once the service is there it goes on without a restart.
    void startUpWaitsForTheServiceAndResumes() {
        testing_support::ServiceFixture service(false);  // no port file yet
        ShellEnv env(false);
        ManualClock& clock = testing_support::driveClock(env.ctx);
        auto running = init_controller::initApp();
        QCOMPARE(registry().size(), 23);
        QVERIFY(testing_support::runClockFor(clock, 1500ms, 100ms));
        QVERIFY(!init_controller::appInitialized().get());
        QCOMPARE(service.callCount("GetAppInfo"), 0);  // still in the assets step
        service.writePortFile();
        // The app's time runs on while it pauses (the port file's next read, the assets step's
        // next try), until the start-up is done.
        QVERIFY(runClockUntil(clock, [] { return init_controller::appInitialized().get(); }));
        QVERIFY(service.callCount("WatchAssetsVersion") >= 1);
        QVERIFY(service.callCount("WatchPrefs") >= 1);
        QCOMPARE(service.callCount("CheckAppInit"), 1);
        QCOMPARE(init_controller::sharedPref().getBool("is_first_run"), std::optional<bool>(false));
    }

    void globalsAreTheRegisteredInstances() {
        ShellEnv env;
        QCOMPARE(&init_controller::homeC(), &controller<HomeController>());
        QCOMPARE(&init_controller::userC(), &controller<UserController>());
        // One application model and one client cache: the ones every caller reaches.
        QCOMPARE(&AppModel::instance(), &controller<AppModel>());
        QCOMPARE(&MiscUtil::instance(), &controller<MiscUtil>());
    }

    void aConstructorMissingAnEarlierEntryIsAStartUpFault() {
        ShellEnv env(false);
        QVERIFY_THROWS_EXCEPTION(MissingControllerError,
                                 registry().emplace<NodeController>("NodeController"));
    }

    void firstRunIsAnsweredOnceAndStoredFalse() {
        ShellEnv env;
        PrefsStore& prefs = init_controller::sharedPref();
        QVERIFY(!prefs.containsKey("is_first_run"));
        QCOMPARE(testing_support::runTask(IsFirstRun::isFirstRun()), true);
        QCOMPARE(prefs.getBool("is_first_run"), std::optional<bool>(false));
        // Same answer in the same process even though false is stored now.
        QCOMPARE(testing_support::runTask(IsFirstRun::isFirstRun()), true);
    }

    void laterStartIsNotTheFirst() {
        ShellEnv env;
        init_controller::sharedPref().setBool("is_first_run", false);
        QCOMPARE(testing_support::runTask(IsFirstRun::isFirstRun()), false);
        QCOMPARE(init_controller::sharedPref().getBool("is_first_run"), std::optional<bool>(false));
    }

    void valueOfAnotherTypeCountsAsMissing() {
        ShellEnv env;
        init_controller::sharedPref().setString("is_first_run", "no");
        QCOMPARE(testing_support::runTask(IsFirstRun::isFirstRun()), true);
    }

    // One step a second, from the start: 2, 1, 0, and then the countdown stands still.
    void countdownTicksToZeroAndStops() {
        ShellEnv env;
        ManualClock& clock = testing_support::driveClock(env.ctx);
        QList<int> seen;
        QObject::connect(&init_controller::countdown(), &ObservableBase::changed,
                         [&] { seen << init_controller::countdown().get(); });
        init_controller::startCountDown();
        // Moves the clock and lets the timers it made due fire, on the next event-loop turn.
        const auto pass = [&](qint64 ms) {
            clock.advance(ms);
            return testing_support::turn();
        };
        QVERIFY(pass(999));
        QCOMPARE(seen, QList<int>{});
        QVERIFY(pass(1));
        QCOMPARE(seen, QList<int>{2});
        QVERIFY(pass(999));
        QCOMPARE(seen, QList<int>{2});
        QVERIFY(pass(1));
        QVERIFY(pass(1000));
        QCOMPARE(seen, (QList<int>{2, 1, 0}));
        QCOMPARE(clock.timersWaiting(), 0);  // stopped at zero
        QVERIFY(pass(5000));
        QCOMPARE(seen, (QList<int>{2, 1, 0}));
    }
};

ZENT_TEST_MAIN(ShellStartupTest)
#include "test_shell_startup.moc"
