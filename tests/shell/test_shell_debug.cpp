// Developer mode and the debug page, analytics and attribution lines, permissions and the
// flavour query.

#include "app/pages/controllers/develop_controller.h"
#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/global/native_util.h"
#include "app/pages/global/permission_helper.h"
#include "app/pages/model/app_model.h"
#include "app/pages/model/prefs_model.h"
#include "app/pages/views/debug_version.h"
#include "app/shared/logger.h"
#include "tests/shell/shell_env.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QCheckBox>
#include <QLabel>
#include <QtTest>

using Status = engine::PermissionHandler::Status;

// The console lines that begin with one of the prefixes (the service and the client print
// their own lines too).
QStringList ours(const testing_support::ConsoleCapture& console, const QStringList& prefixes) {
    QStringList out;
    // Keeps the console's order. A line that fits two prefixes is still taken once, because the
    // inner loop stops at its first match.
    for (const QString& line : console.lines()) {
        for (const QString& prefix : prefixes) {
            if (line.startsWith(prefix)) {
                out << line;
                break;
            }
        }
    }
    return out;
}

// Qt Test runs init and cleanup around every test function, so each one gets its own service,
// context, fakes and clock. The root log level outlives them, which is why both set it.
class ShellDebugTest : public QObject {
    Q_OBJECT

    // The local service answers the application information and the debug information.
    std::unique_ptr<testing_support::ServiceFixture> service;
    std::unique_ptr<ShellEnv> env;

    // Looks the controller up on every call instead of keeping a reference, since each test
    // function builds a new ShellEnv.
    DevelopController& develop() { return controller<DevelopController>(); }
    // Not owned: the context in env holds the clock, so the pointer is good only from init until
    // cleanup drops env.
    ManualClock* clock = nullptr;

    // Taps each step's tag as often as the step asks, in order, so the tests hold no copy of the
    // sequence. The counters must stand at zero on entry for the sequence to complete with the
    // last tap.
    void tapSequence() {
        for (const auto& step : DevelopController::accessSequence()) {
            for (int i = 0; i < step.taps; ++i) {
                develop().switchDevelopModel(step.tag);
            }
        }
    }

private slots:
    void init() {
        service = std::make_unique<testing_support::ServiceFixture>();
        env = std::make_unique<ShellEnv>();
        // The client reads the port file on its first use; wait until the service answers.
        QVERIFY(testing_support::waitUntil([] {
            // Each poll sends a fresh request and runs it to its end. An empty answer means not
            // yet, and the wait goes on.
            return !testing_support::runTask(AppModel::instance().getSnapshortInfo()).isEmpty();
        }));
        auto c = std::make_unique<ManualClock>();
        // The raw pointer is taken before the move, as c is null afterwards. The manual clock goes
        // in only after the service has answered.
        clock = c.get();
        env->ctx.setClock(std::move(c));
        Logger::setRootLevel(Logger::INFO);
    }
    void cleanup() {
        // The application context goes before the service it talks to, the reverse of the order in
        // init.
        env.reset();
        service.reset();
        Logger::setRootLevel(Logger::INFO);
    }

    void completedSequenceTogglesDeveloperMode() {
        // The sequence toggles from the flag's present value, so it must stand at false for the
        // first round to switch developer mode on.
        PrefsModel::instance().debugUi.set(false);
        service->clearCalls();
        tapSequence();
        // The log level has already changed when the last tap returns, whereas the request to the
        // service arrives later and has to be waited for.
        QCOMPARE(Logger::rootLevel(), Logger::ALL);
        // The switch is written to the service's preferences, with its one mask path.
        QVERIFY(testing_support::waitUntil([&] { return service->callCount("SetPrefs") == 1; }));
        const auto request =
            service->requests<vuraze::services::app_local::SetPrefs_Request>("SetPrefs").first();
        QVERIFY(request.prefs().internal().debug_ui());
        QCOMPARE(request.update_mask().paths_size(), 1);
        QCOMPARE(request.update_mask().paths(0), std::string("internal.debug_ui"));
        // A completed sequence leaves every counter at zero. The second round below relies on
        // this, as it begins again at the first step.
        QVERIFY(std::all_of(develop().tapCounts().begin(), develop().tapCounts().end(),
                            [](int n) { return n == 0; }));
        // The service echoes the new value; the next sequence switches it off.
        PrefsModel::instance().debugUi.set(true);
        tapSequence();
        QCOMPARE(Logger::rootLevel(), Logger::INFO);
        // The calls were not cleared between the rounds, so the count goes on from 1 to 2 and the
        // second request is the last one.
        QVERIFY(testing_support::waitUntil([&] { return service->callCount("SetPrefs") == 2; }));
        QVERIFY(!service->requests<vuraze::services::app_local::SetPrefs_Request>("SetPrefs")
                     .last()
                     .prefs()
                     .internal()
                     .debug_ui());
        // Put back by hand, since cleanup does not set this flag.
        PrefsModel::instance().debugUi.set(false);
    }

    void tapOutOfOrderStartsOver() {
        const auto& steps = DevelopController::accessSequence();
        develop().switchDevelopModel(steps[0].tag);
        // The first tap brings step 0 to a count of 1. The last step's tag then arrives while
        // earlier steps are unfinished, which drops that count to 0 and closes the window, shown
        // by a start of 0.
        develop().switchDevelopModel(steps.back().tag);  // too early
        QCOMPARE(develop().tapCounts()[0], 0);
        QCOMPARE(develop().windowStart(), 0);
    }

    void tapOutsideTheSequenceChangesNoCounter() {
        const auto& steps = DevelopController::accessSequence();
        develop().switchDevelopModel(steps[0].tag);
        // This tag must not be one of the sequence's own. Such a tap neither counts nor resets, so
        // the 1 from the tap before it stays.
        develop().switchDevelopModel("router");
        QCOMPARE(develop().tapCounts()[0], 1);
    }

    void windowRunsOut() {
        const auto& steps = DevelopController::accessSequence();
        develop().switchDevelopModel(steps[0].tag);
        // The window is in microseconds and the clock moves in milliseconds. The extra 1 makes up
        // for the rounding down: a window of 2500 would give 2 + 1 = 3 ms, which is past its end.
        clock->advance(DevelopController::kWindowMicros / 1000 + 1);
        develop().switchDevelopModel("router");  // starts a new window
        // Even a tap outside the sequence notices that the window is over: the count falls from 1
        // to 0. Unlike after a tap out of order, a new window is open, so its start is not 0.
        QCOMPARE(develop().tapCounts()[0], 0);
        QVERIFY(develop().windowStart() != 0);
    }

    void forcedRequestModeLogsItsLines() {
        testing_support::ConsoleCapture console;
        service->clearCalls();
        // Mode 3 is the backup mode. One call switches developer mode on and sets the request
        // mode, both in a single request with two mask paths.
        testing_support::runTask(develop().setDevModelV2(3));
        QVERIFY(testing_support::waitUntil([&] { return service->callCount("SetPrefs") == 1; }));
        const auto request =
            service->requests<vuraze::services::app_local::SetPrefs_Request>("SetPrefs").first();
        QVERIFY(request.prefs().internal().debug_ui());
        QCOMPARE(request.prefs().internal().request_model(),
                 vuraze::services::app_local::config::ONLY_BACKUP);
        QCOMPARE(request.update_mask().paths_size(), 2);
        QCOMPARE(request.update_mask().paths(1), std::string("internal.request_model"));
        QCOMPARE(ours(console, {"Selected", "snapshortsID"}),
                 (QStringList{"Selected: BackUP", "snapshortsID:ns-1"}));
        QCOMPARE(Logger::rootLevel(), Logger::ALL);
    }

    void testExceptionGoesToTheGuardLine() {
        DebugVersionView page;
        page.show();
        // The capture starts after the page is shown, because the whole output is compared here
        // without a prefix filter and a line printed while the page opens would not belong to the
        // click.
        testing_support::ConsoleCapture console;
        clickChild(&page, "exceptionButton");
        QCOMPARE(console.lines(),
                 QStringList{"Unhandled error in DebugVersionView: debug page test exception"});
    }

    void requestModesShowOnceThePreferencesWereRead() {
        DebugVersionView page;
        page.show();
        // The preferences arrive through the event loop, so the test keeps it turning until they
        // are in. The mode list is checked only after that.
        QTRY_VERIFY(page.prefsLoaded());
        QVERIFY(page.findChild<QWidget*>("requestModeList")->isVisible());
        QCOMPARE(page.selectedModes(), QList<int>{0});  // the service's mode: ALL
        QVERIFY(page.findChild<QCheckBox*>("mode_All")->isChecked());
        auto* backup = page.findChild<QCheckBox*>("mode_Backup");
        backup->click();
        // The modes exclude each other: the click replaces 0 with 3 instead of adding to it, and
        // the box for all modes loses its tick.
        QCOMPARE(page.selectedModes(), QList<int>{3});
        QVERIFY(backup->isChecked());
        QVERIFY(!page.findChild<QCheckBox*>("mode_All")->isChecked());
        QCOMPARE(page.findChild<QLabel*>("flavorRow")->text(), QString("FLAVOR: official"));
        QTRY_VERIFY(page.findChild<QLabel*>("appInfoRow")->text().startsWith("dev {"));
        QTRY_COMPARE(page.findChild<QLabel*>("snapshotRow")->text(),
                     QString("snapshort Id:{ ns-1 }"));
    }

    // The first five calls each print an event line and then an error line, and the two
    // attribution calls print one line each: 5 x 2 + 2 = 12 lines, compared in order and character
    // by character, full-width commas included.
    void analyticsLines() {
        testing_support::ConsoleCapture console;
        testing_support::runTask(googleAnalyticsHelper::sendEvent("page_home"));
        // Neither argument shows up in the expected lines; the event is reported under a fixed
        // name.
        testing_support::runTask(googleAnalyticsHelper::sendError("anything", "detail"));
        testing_support::runTask(
            googleAnalyticsHelper::sensorFreeUserNetworkIssue("free_user_network_issue"));
        testing_support::runTask(googleAnalyticsHelper::sensorPageHomeVipExtendNow(
            GoogleAnalysisEventConstants::QIV_PAGE_HOME_VIP_EXPITRED_EXTEND_NOW(),
            "vip_expired_extend_now"));
        testing_support::runTask(
            googleAnalyticsHelper::sensorPageHomeVipPayying("src", "9.99", "ALIPAY", "42"));
        BranchHelper::sendCIDEvent("dev");
        BranchHelper::sendPurchaseEvent("7", 9.99, "42");
        // The error text comes from the fake plug-in, so the expected lines follow it if it
        // changes.
        const QString err = env->plugins.analytics.error;
        QCOMPARE(
            ours(console, {"google analytics", "sendCreateOrderEvent", "sendPurchaseEvent"}),
            (QStringList{
                "google analytics send event : qiv_page_home",
                "google analytics is error: " + err,
                "google analytics send error : qiv_ad_error",
                "google analytics send error is error: " + err,
                "google analytics sensorFreeUserNetworkIssue eventname= "
                "qiv_free_user_network_issue，payingSrc: free_user_network_issue",
                "google analytics sensorFreeUserNetworkIssue is error: " + err,
                "google analytics sensorPageHomeVipExtendNow eventname= "
                "qiv_page_home_vip_expired_extend_now，payingSrc: vip_expired_extend_now",
                "google analytics sensorPageHomeVipExtendNow is error: " + err,
                "google analytics sensorPageHomeVipPayying eventname= qiv_page_home_vip_paying "
                "，payingSrc=src ，amount=9.99，payType=ALIPAY，userId=42",
                "google analytics sensorPageHomeVipPayying is error: " + err,
                "sendCreateOrderEvent exception the attribution service is not available on this "
                "platform",
                "sendPurchaseEvent exception the attribution service is not available on this "
                "platform",
            }));
        QVERIFY(!googleAnalyticsHelper::initialized());
    }

    void flavourIsAbsentOnTheDesktop() {
        testing_support::ConsoleCapture console;
        // The expected value is an optional without a value, which is not the same as one holding
        // an empty string.
        QCOMPARE(testing_support::runTask(NativeUtil::getFlavor()), std::optional<QString>());
        QCOMPARE(ours(console, {"flavor error="}).size(), 1);
    }

    void permissionFlagsFromStatuses() {
        auto& p = env->plugins.permissions;
        // The statuses must be in the fake before init is called, since the helper derives its
        // flags from them there.
        p.statuses = {{PermissionHelper::location, Status::granted},
                      {PermissionHelper::photos, Status::limited},
                      {PermissionHelper::appTrackingTransparency, Status::denied}};
        auto& helper = controller<PermissionHelper>();
        testing_support::runTask(helper.init({PermissionHelper::location, PermissionHelper::photos,
                                              PermissionHelper::appTrackingTransparency}));
        QVERIFY(helper.locationGranted.get());
        QVERIFY(helper.photosGranted.get());  // limited counts for photos
        QVERIFY(!helper.trackingGranted.get());
    }

    void checkForAGrantedPermissionOnlyOpensTheSettings() {
        env->plugins.permissions.statuses = {{PermissionHelper::location, Status::granted}};
        int settings = 0, denied = 0, granted = 0;
        testing_support::runTask(controller<PermissionHelper>().check(
            {PermissionHelper::location}, "Location", [&] { ++denied; }, [&] { ++settings; },
            [&] { ++granted; }));
        QCOMPARE(settings, 1);
        // The counters only go up, so a sum of 0 shows that neither callback ran.
        QCOMPARE(denied + granted, 0);
        // The recorded calls are joined into one string, so the word is found in whichever call it
        // might stand.
        QVERIFY(!env->plugins.permissions.calls.join(',').contains("request"));
    }

    void permanentlyDeniedPhotoAsksForTheSettings() {
        auto& p = env->plugins.permissions;
        p.statuses = {{PermissionHelper::photos, Status::denied}};
        // The status is plain denied at first, so the helper goes on to ask. Only the answer to
        // that request is permanent, and it is what leads to the settings callback.
        p.requestAnswers = {{PermissionHelper::photos, Status::permanentlyDenied}};
        auto& helper = controller<PermissionHelper>();
        // Set to true beforehand so that the false at the end shows that check cleared the flag,
        // not that it was never set.
        helper.photosGranted.set(true);
        int settings = 0;
        testing_support::runTask(
            helper.check({PermissionHelper::photos}, "Photo", {}, [&] { ++settings; }, {}));
        QCOMPARE(settings, 1);
        QVERIFY(!helper.photosGranted.get());
    }

    void checkWithAnEmptyListRequestsNothing() {
        testing_support::runTask(controller<PermissionHelper>().check({}, "Location", {}, {}, {}));
        QVERIFY(!env->plugins.permissions.calls.join(',').contains("request"));
    }
};

ZENT_TEST_MAIN(ShellDebugTest)
#include "test_shell_debug.moc"
