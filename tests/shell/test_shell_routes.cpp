// Routes, the splash page and the init page.

#include "app/main/first_frame.h"
#include "app/main/init_controller.h"
#include "app/pages/controllers/node_controller.h"
#include "app/pages/views/init_view.h"
#include "app/pages/views/splash.h"
#include "app/routes/app_pages.h"
#include "app/routes/router.h"
#include "app/shared/consts.h"
#include "tests/shell/shell_env.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace std::chrono_literals;
// The same period as SplashPage::kPollMs, as a chrono duration for passPause; advance() is given
// the plain number. Both derive from the page's constant, so a changed poll period needs no change
// here.
constexpr std::chrono::milliseconds kPoll{SplashPage::kPollMs};

// Moves a driving clock past two of the splash's polls and lets whatever they wake run.
void passTwoPolls(ManualClock& clock) {
    // Used where nothing more is expected to happen: after two whole periods, a poll that was
    // still alive would have written at least one more line. Several turns of the event loop
    // follow because work woken by one turn may post its next step for a later one.
    clock.advance(2 * SplashPage::kPollMs);
    for (int turn = 0; turn < 5; ++turn) {
        QCoreApplication::processEvents();
    }
}

}  // namespace

// Drives the route table, the splash page and the init page against fake plugins. There is no
// shared fixture: a test that needs the environment creates its own ShellEnv first, so routers and
// pages declared after it are destroyed before it. Where waits matter, the clock from driveClock
// stands still until the test moves it, and captured console lines serve as the count of loop
// passes. Qt Test runs a function once for each row of its _data partner.
class ShellRoutesTest : public QObject {
    Q_OBJECT
private slots:
    void routeTable_data() {
        // The expected object name of the built page doubles as the expectation for the lookup.
        // With an empty string, match() has to return null and nothing is built.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("screen");  // empty: nothing opens
        QTest::newRow("splash") << "/splash"
                                << "SplashPage";
        QTest::newRow("init") << "/init"
                              << "InitView";
        QTest::newRow("frame") << "/navigation_rail"
                               << "NavRail";
        QTest::newRow("debug page alone") << "/home/debug_version"
                                          << "DebugVersionView";
        // /home has more than one child of this name, and the built page has to come from the
        // first. firstSelectorEntryIsFound checks the same rule on the entries themselves.
        QTest::newRow("first of two equal names") << "/home/selector"
                                                  << "SelectorView";
        QTest::newRow("grandchild") << "/home/account_settings/register"
                                    << "RegisterView";
        QTest::newRow("login") << "/home/login"
                               << "LoginView";
        QTest::newRow("not in the table") << "/upgrade_vip_now"
                                          << "";
        QTest::newRow("phone tab frame") << "/bottom_nav_bar"
                                         << "";
        // A name has to match a whole entry: "/hom" is the start of "/home" and still finds
        // nothing.
        QTest::newRow("prefix of a name") << "/hom"
                                          << "";
        QTest::newRow("unknown child") << "/home/nothing"
                                       << "";
    }
    void routeTable() {
        QFETCH(QString, name);
        QFETCH(QString, screen);
        ShellEnv env;
        const RouteEntry* entry = Router::match(AppPages::routes(), name);
        QCOMPARE(entry != nullptr, !screen.isEmpty());
        // The comparison above has already ended the test on a mismatch, so a null entry here is
        // the expected result of an empty row.
        if (!entry) {
            return;
        }
        // The page is built without a parent, so no other widget will delete it and the unique_ptr
        // has to own it.
        std::unique_ptr<QWidget> page(entry->builder(nullptr));
        QCOMPARE(page->objectName(), screen);
    }

    void firstSelectorEntryIsFound() {
        const auto& home = *Router::match(AppPages::routes(), "/home");
        // Compares addresses, not names, since the two entries share the name. This relies on
        // routes() handing out the same table at each call.
        QCOMPARE(Router::match(AppPages::routes(), "/home/selector"), &home.children[0]);
    }

    void unknownNameOpensNothing() {
        ShellEnv env;
        init_controller::appInitialized().set(false);  // keep the splash page waiting
        Router router(AppPages::routes());
        QCOMPARE(router.history(), QStringList{"/splash"});
        QVERIFY(!router.pushNamed("/upgrade_vip_now"));
        // A refused replacement must also keep the current page: the history checked next still
        // holds /splash, neither emptied nor extended.
        QVERIFY(!router.pushReplacementNamed("/upgrade_vip_now"));
        QCOMPARE(router.history(), QStringList{"/splash"});
    }

    void splashWaitsThenOpensTheFrame() {
        ShellEnv env;
        bool released = false;
        // The callback keeps a reference to the local flag, so it must not run after this function
        // has returned.
        first_frame::hold([&] { released = true; });
        testing_support::ConsoleCapture console;
        // The clock is taken over before the router builds the splash page, so that the page's
        // very first pause already waits on it. The console capture starts earlier still, to catch
        // the first pass.
        ManualClock& clock = testing_support::driveClock(env.ctx);
        Router router(AppPages::routes());
        QVERIFY(testing_support::passPause(clock, kPoll));
        QVERIFY(testing_support::passPause(clock, kPoll));
        // One pass runs at the start and one after each of the two pauses, which makes three
        // lines.
        QTRY_COMPARE(console.lines().count("splash startWatch loop"), 3);
        QCOMPARE(router.history(), QStringList{"/splash"});
        QVERIFY(!released);  // the window shows nothing while the start-up waits

        // The flag brings the next pass forward: the frame opens within a few turns of the event
        // loop, without waiting out the poll's period.
        init_controller::nodeC().appInitDone.set(true);
        // Set second, so that appInitDone is already in place when this flag wakes the splash. The
        // next test sets only this flag and ends up on /init.
        init_controller::appInitialized().set(true);
        // The clock is not moved in this loop. A splash that noticed the flag only at its next
        // poll would use up the 20 turns and fail the comparison below.
        for (int turn = 0; turn < 20 && router.history() != QStringList{"/navigation_rail"};
             ++turn) {
            QCoreApplication::processEvents();
        }
        QCOMPARE(router.history(), QStringList{"/navigation_rail"});
        QVERIFY(released);
        // The poll ended with the navigation.
        const int loops = console.lines().count("splash startWatch loop");
        passTwoPolls(clock);
        QCOMPARE(console.lines().count("splash startWatch loop"), loops);
    }

    void splashOpensTheInitPageWhenTheServiceIsNotSetUp() {
        testing_support::ServiceFixture service;
        // The first wait finds no network; the next one succeeds.
        service.failNext("WaitAppInit", 9, "network is unreachable");
        ShellEnv env;
        ManualClock& clock = testing_support::driveClock(env.ctx);
        // Started from another folder: the packaged page is still the one beside the program.
        QTemporaryDir elsewhere;
        const QString startFolder = QDir::currentPath();
        // With the working folder moved to an empty one, a page path resolved against it could not
        // give the URL expected below.
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        // Also runs when a check fails and returns early. It is declared after the temporary
        // folder, so the process leaves that folder before it is removed.
        auto back = qScopeGuard([&] { QDir::setCurrent(startFolder); });
        toast::ToastOverlay* overlay = nullptr;
        init_controller::appInitialized().set(true);
        Router router(AppPages::routes());
        // Installed on the router so that the network message has somewhere to appear; toastText()
        // reads it further down.
        overlay = toast::ToastOverlay::install(&router);
        Q_UNUSED(overlay);
        QVERIFY(runClockUntil(clock, [&] { return router.history().size() == 2; }));
        QCOMPARE(router.history(), (QStringList{"/splash", "/init"}));
        // The init page loads the packaged page found beside the program, whatever the
        // working folder, and leaves for the frame after its wait and at least a second.
        auto* web = env.plugins.webViews.created.front();
        const QString expected =
            QUrl::fromLocalFile(
                QDir(settings::programDir()).filePath("data/assets/init/index_en.html"))
                .toString();
        QVERIFY(web->calls.contains("load " + expected));
        QVERIFY(web->calls.contains("popups 1"));
        QVERIFY(runClockUntil(clock, [] {
            return toastText() == "No network available, please check the network settings.";
        }));
        // The retry and the splash's polls run on the clock; the least time on screen is real.
        QVERIFY(runClockUntil(clock, [&] {
            // The frame takes the place of /init: the history has two entries again, not three.
            return router.history() == QStringList{"/splash", "/navigation_rail"};
        }));
        // One call for the queued failure and one for the retry that succeeds.
        QCOMPARE(service.callCount("WaitAppInit"), 2);
    }

    void splashPollEndsWithThePage() {
        ShellEnv env;
        init_controller::appInitialized().set(false);
        testing_support::ConsoleCapture console;
        ManualClock& clock = testing_support::driveClock(env.ctx);
        auto* splash = new SplashPage();
        QVERIFY(testing_support::passPause(clock, kPoll));
        QTRY_COMPARE(console.lines().count("splash startWatch loop"), 2);
        // Makes sure the poll is asleep in a pause before the page is deleted, which is the case
        // under test. If a pause is already waiting, the second half is skipped.
        QVERIFY(clock.pausesWaiting() > 0 ||
                testing_support::waitUntil([&] { return clock.pausesWaiting() > 0; }));
        delete splash;
        const int loops = console.lines().count("splash startWatch loop");
        passTwoPolls(clock);
        QCOMPARE(console.lines().count("splash startWatch loop"), loops);
    }

    void initPageLeavesNothingBehindWhenClosedEarly() {
        ShellEnv env;
        testing_support::ConsoleCapture console;
        ManualClock& clock = testing_support::driveClock(env.ctx);
        Router router(AppPages::routes());
        router.pushNamed("/init");
        QVERIFY(testing_support::waitUntil([&] { return clock.pausesWaiting() > 0; }));
        router.pop();                              // the init page goes while its wait loop sleeps
        clock.advance(InitView::kRetryMs + 1000);  // past the retry and the shortest stay
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
        QVERIFY(!console.contains("startNodeWatch  "));
        QVERIFY(!router.history().contains("/navigation_rail"));
    }

    void initPageFile_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("page");
        QTest::newRow("en") << "en" << false << "assets/init/index_en.html";
        // The dark variant differs by "_dark" before the extension: index_en.html becomes
        // index_en_dark.html.
        QTest::newRow("en dark") << "en" << true << "assets/init/index_en_dark.html";
        QTest::newRow("zh_Hant_CN") << "zh_Hant_CN" << false << "assets/init/index_zht.html";
        QTest::newRow("zh") << "zh" << false << "assets/init/index_zhs.html";
        QTest::newRow("zh_Hans_CN") << "zh_Hans_CN" << false << "assets/init/index_zhs.html";
        QTest::newRow("zh_Hant_HK") << "zh_Hant_HK" << true << "assets/init/index_zhs_dark.html";
        QTest::newRow("vi") << "vi" << false << "assets/init/index_vi.html";
    }
    void initPageFile() {
        QFETCH(QString, locale);
        QFETCH(bool, dark);
        QFETCH(QString, page);
        QCOMPARE(InitView::pageFor(locale, dark), page);
        // pageFor gives a path relative to the data folder, so "data/" is put in front. This
        // catches a page that is named in the code but was not packaged.
        QVERIFY2(QFile::exists(QDir(settings::programDir()).filePath("data/" + page)),
                 qPrintable(page));
    }

    // A page in the init page's web view that asks for a permission gets the user's answer;
    // an alert that goes without a choice leaves the view's default.
    void webPagePermissionIsTheUsersChoice_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("decision");
        using D = engine::WebView::PermissionDecision;
        // Decisions are kept as plain ints, so the test columns and comparisons need nothing
        // declared for the enum.
        QTest::newRow("allow") << "allowButton" << static_cast<int>(D::allow);
        QTest::newRow("deny") << "denyButton" << static_cast<int>(D::deny);
        QTest::newRow("page closes first") << "" << static_cast<int>(D::none);
    }
    void webPagePermissionIsTheUsersChoice() {
        QFETCH(QString, action);
        QFETCH(int, decision);
        ShellEnv env;
        auto view = std::make_unique<InitView>();
        view->show();
        // The web view is not necessarily there once the constructor returns, and front() on an
        // empty list would be undefined.
        QVERIFY(testing_support::waitUntil([&] { return !env.plugins.webViews.created.empty(); }));
        QList<int> answers;
        env.plugins.webViews.created.front()->askPermission(
            "file://", "microphone",
            [&](engine::WebView::PermissionDecision d) { answers << static_cast<int>(d); });
        auto* alert = view->findChild<QMessageBox*>("webPermissionAlert");
        QVERIFY(alert != nullptr);
        QCOMPARE(alert->windowTitle(), QString("WebView permission requested"));
        QCOMPARE(alert->text(), QString("WebView has requested permission 'microphone'"));
        QCOMPARE(alert->textFormat(), Qt::PlainText);  // the page's words are never markup
        QVERIFY(answers.isEmpty());                    // nothing is decided before the user answers
        if (action.isEmpty()) {
            // The alert is a child of the view and goes with it, so the alert pointer must not be
            // used from here on.
            view.reset();
        } else {
            alert->findChild<QAbstractButton*>(action)->click();
        }
        QVERIFY(testing_support::waitUntil([&] { return !answers.isEmpty(); }));
        // Leaves time for a second answer to arrive. It would make the list longer than the single
        // decision compared next.
        QTest::qWait(20);
        QCOMPARE(answers, QList<int>{decision});  // answered once
    }

    // Any set-up step the platform refuses shows the alert with that step's code.
    void webViewThatCannotStartShowsTheErrorAlert_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("code");
        QTest::newRow("initialise") << "initialize"
                                    << "initialize_failed";
        QTest::newRow("background") << "background"
                                    << "background_failed";
        // The code is not simply the step's name with "_failed" added: "popups" gives
        // "popup_policy_failed".
        QTest::newRow("pop-ups") << "popups"
                                 << "popup_policy_failed";
    }
    void webViewThatCannotStartShowsTheErrorAlert() {
        QFETCH(QString, step);
        QFETCH(QString, code);
        ShellEnv env;
        // Has to be set before the view is built, because the view starts its set-up by itself.
        env.plugins.webViews.failingStep = step;
        InitView view;
        QVERIFY(testing_support::waitUntil(
            [&] { return view.findChild<QWidget*>("initErrorAlert") != nullptr; }));
        auto* alert = qobject_cast<QMessageBox*>(view.findChild<QWidget*>("initErrorAlert"));
        QVERIFY(alert->findChildren<QPushButton*>().size() == 1);
        QCOMPARE(alert->textFormat(), Qt::PlainText);
        // The newline belongs to the check: the code must fill the whole first line, so a longer
        // code with the same beginning would fail.
        QVERIFY(alert->text().startsWith(QStringLiteral("Code: ") + code + u'\n'));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it for its meta-object code to be built.
ZENT_TEST_MAIN(ShellRoutesTest)
#include "test_shell_routes.moc"
