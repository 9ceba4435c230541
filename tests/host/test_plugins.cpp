// The host's Qt plug-ins on real widgets.
#include "host/plugins/native_plugins.h"
#include "tests/support/stand_in_opener.h"
#include "tests/support/test_env.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using engine::WebView;

namespace {
// Launches the link and waits for the launcher's answer.
bool launch(engine::UrlLauncher& launcher, const QUrl& url) {
    // Empty means no answer yet, which a plain bool could not tell from an answer of false.
    std::optional<bool> opened;
    launcher.launch(url, [&](bool ok) { opened = ok; });
    // Callers may rely on the answer coming later, from the event loop. An answer from within
    // launch() breaks that rule for every caller, so it ends the whole program instead of failing
    // one check.
    if (opened) {
        qFatal("the launcher answered before launch() returned");
    }
    if (!testing_support::waitUntil([&] { return opened.has_value(); }, 10000)) {
        // Silence counts as not opened; the warning tells it apart in the log from a refusal.
        qWarning("the launcher did not answer within 10 s");
        return false;
    }
    return *opened;
}

// Notes the events in the order they come. The tests compare whole lists, so an event told twice
// fails as surely as one that is missing.
struct Listener final : engine::WindowListener {
    QStringList heard;
    void onWindowClose() override { heard << QStringLiteral("close"); }
    void onWindowFocus() override { heard << QStringLiteral("focus"); }
    void onWindowBlur() override { heard << QStringLiteral("blur"); }
};
}  // namespace

// Each test builds its own widget and plug-in objects, so no slot depends on what another one left
// behind. The slots ending in _data fill the table of rows that the slot of the same name then
// runs through, once per row.
class PluginsTest : public QObject {
    Q_OBJECT

private slots:
    void registeredInOrder() {
        QWidget window;
        host::NativePlugins plugins(&window, QDir::tempPath());
        engine::PluginRegistry registry;
        plugins.registerWith(registry);
        // The lists are compared item by item, so the order counts: window_frame_kit comes first,
        // and the rest follow by alphabet. A new plug-in has to be added here at its place.
        QCOMPARE(registry.names(), QStringList({"window_frame_kit", "analytics_core",
                                                "permission_handler", "screen_info", "system_tray",
                                                "url_launcher", "web_view", "window_manager"}));
        // The same addresses: the registry hands out the objects that the plug-in set owns, not
        // copies, so the set must outlive whoever uses the registry.
        QCOMPARE(registry.get<engine::WindowManager>(), &plugins.windowManager);
        QCOMPARE(registry.get<engine::WebViewFactory>(), &plugins.webViews);
    }

    void fixedAnswers() {
        host::DesktopAnalyticsCore analytics;
        QVERIFY(!analytics.initializeApp().isEmpty());
        host::DesktopPermissionHandler permissions;
        // Granted both when merely looked up and when requested: the application can take the same
        // path whichever it does first.
        QCOMPARE(permissions.status(QStringLiteral("location")),
                 engine::PermissionHandler::Status::granted);
        QCOMPARE(permissions.request(QStringLiteral("photos")),
                 engine::PermissionHandler::Status::granted);
        QWidget window;
        host::QtScreenInfo screen(&window);
        QCOMPARE(screen.logicalScreenSize(), QSizeF(QGuiApplication::primaryScreen()->size()));
        QCOMPARE(screen.devicePixelRatio(), QGuiApplication::primaryScreen()->devicePixelRatio());
    }

    // The window manager: size, flags, centring, frameless, show and hide.
    void windowManagerShapesTheWindow() {
        QWidget window;
        host::QtWindowManager manager(&window);
        // Fractions are rounded to the nearest pixel, not cut off: 800.6 becomes 801 and 600.2
        // becomes 600.
        manager.setSize(QSizeF(800.6, 600.2));
        QCOMPARE(manager.size(), QSizeF(801, 600));
        // Not resizable means that the smallest and the largest size are the same, here 801 x 600.
        manager.setResizable(false);
        QCOMPARE(window.minimumSize(), window.maximumSize());
        // A locked window can still be resized by the application, so setSize() has to move both
        // limits along. With the old minimum of 801 x 600 in place, Qt would not let the window
        // shrink to 700 x 500.
        manager.setSize(QSizeF(700, 500));
        QCOMPARE(window.size(), QSize(700, 500));
        QCOMPARE(window.minimumSize(), QSize(700, 500));
        manager.setResizable(true);
        // Unlocking takes the lower limit away altogether; the size that was locked does not stay
        // behind as a minimum.
        QCOMPARE(window.minimumSize(), QSize(0, 0));

        manager.show();
        QVERIFY(manager.isVisible());
        // QWidget::setWindowFlags() hides a window that is shown, so a manager that changes flags
        // has to see to it that the window stays visible.
        manager.setAsFrameless();
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(manager.isVisible());  // changing flags does not hide a shown window
        manager.setMaximizable(false);
        manager.setMinimizable(true);
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!manager.isMaximizable());
        QVERIFY(manager.isMinimizable());
        // A frameless window has no title bar to hold the buttons: the minimise button is the
        // application's own, and the hints stay away so the frame stays away.
        QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(!window.windowFlags().testFlag(Qt::WindowTitleHint));

        manager.center();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // One pixel of play, because whole-number centres round down. In an area 800 wide the
        // centre is 399; a window 701 wide placed at 50 ends at 750 and has its centre at 400.
        QVERIFY(qAbs(window.frameGeometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(window.frameGeometry().center().y() - area.center().y()) <= 1);

        manager.hide();
        QVERIFY(!manager.isVisible());
        // The window is hidden by now: minimising sets its state, which does not depend on its
        // being visible.
        manager.minimize();
        QVERIFY(window.isMinimized());
    }

    // Whatever order the set-up's requests come in, a window asked to be frameless ends without
    // a frame: Qt turns a customised window with a minimise or maximise hint back into a framed
    // one, which gave the desktop's window manager a second title bar.
    void framelessSurvivesEveryOrderOfSetUpCalls_data() {
        // A row is a small script: a request's name, followed by 1 for on or 0 for off where it
        // takes a value.
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("frameless first") << QStringList{"frameless", "max 0", "min 1", "resize 0"};
        QTest::newRow("flags first") << QStringList{"max 0", "min 1", "resize 0", "frameless"};
        // Here flag changes come before and after the frameless request, and the minimise flag
        // goes on, off and on again, so a frame brought back by a late change would show.
        QTest::newRow("between") << QStringList{"min 1", "frameless", "resize 0",
                                                "max 0", "min 0",     "min 1"};
    }
    void framelessSurvivesEveryOrderOfSetUpCalls() {
        QFETCH(QStringList, calls);
        QWidget window;
        host::QtWindowManager manager(&window);
        // Shown before the requests, so that each of them meets a visible window and the
        // visibility check at the end covers them all.
        manager.show();
        for (const QString& call : calls) {
            // "min 1" gives true and "max 0" false. "frameless" gives false too, but its branch
            // does not use the value.
            const bool on = call.endsWith(QLatin1String(" 1"));
            if (call == QLatin1String("frameless")) {
                manager.setAsFrameless();
            } else if (call.startsWith(QLatin1String("max"))) {
                manager.setMaximizable(on);
            } else if (call.startsWith(QLatin1String("min"))) {
                manager.setMinimizable(on);
            } else {
                manager.setResizable(on);
            }
        }
        // All rows end in the same state whatever their order: frameless, maximise off, minimise
        // on, not resizable. That is why one set of checks serves them all.
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(manager.isVisible());
        QCOMPARE(window.minimumSize(), window.maximumSize());
        // Minimising still works without a title bar or its button, since the application's own
        // button relies on it.
        manager.minimize();
        QVERIFY(window.isMinimized());
    }

    // A framed window gets exactly the buttons it was allowed.
    void framedWindowButtonsFollowTheFlags() {
        QWidget window;
        host::QtWindowManager manager(&window);
        // The window is never shown here; its flags can be read without that. Setting one button
        // must also keep the title bar, which the frameless case has to lose.
        manager.setMaximizable(false);
        manager.setMinimizable(true);
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::FramelessWindowHint));
    }

    void windowManagerAppliesOptionsThenCallsBack() {
        QWidget window;
        host::QtWindowManager manager(&window);
        engine::WindowOptions options;
        options.size = QSizeF(640, 400);
        options.center = true;
        options.backgroundColor = QColor(0, 0, 0, 0);
        options.skipTaskbar = false;
        options.titleBarStyle = QStringLiteral("normal");
        bool called = false;
        // The request returns at once and the callback comes from the event loop, which
        // waitUntil() keeps running. The options have to be in by then, as the application shows
        // its window from the callback.
        manager.waitUntilReadyToShow(options, [&] { called = true; });
        QVERIFY(!called);  // once the window is ready, not within the request
        QVERIFY(testing_support::waitUntil([&] { return called; }));
        QCOMPARE(window.size(), QSize(640, 400));
        // A background with alpha 0 shows what lies behind the window only if the widget is
        // translucent.
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
        // Qt::Tool would make it a tool window, which desktops commonly keep off the taskbar; with
        // skipTaskbar false it has to stay an ordinary one.
        QVERIFY(!window.windowFlags().testFlag(Qt::Tool));
    }

    // Closing while prevent-close is on tells the listeners and leaves the window open.
    void windowManagerInterceptsClosing() {
        QWidget window;
        host::QtWindowManager manager(&window);
        Listener first;
        Listener second;
        manager.addListener(&first);
        manager.addListener(&second);
        // Were the second registration kept, one close would leave second with two entries instead
        // of one.
        manager.addListener(&second);  // once is enough
        manager.show();
        manager.setPreventClose(true);
        QVERIFY(manager.isPreventClose());
        manager.close();
        QVERIFY(window.isVisible());
        QCOMPARE(first.heard, QStringList{"close"});
        QCOMPARE(second.heard, QStringList{"close"});
        // After this the lists part: first stays at one entry while second grows to two, so
        // removal works without disturbing the other listener.
        manager.removeListener(&first);
        window.close();  // the window system's own request takes the same road
        QCOMPARE(first.heard, QStringList{"close"});
        QCOMPARE(second.heard, QStringList({"close", "close"}));
        // With the guard off the window really closes and the listeners hear nothing of it: second
        // still has its two entries from before.
        manager.setPreventClose(false);
        manager.close();
        QVERIFY(!window.isVisible());
        QCOMPARE(second.heard, QStringList({"close", "close"}));
    }

    void windowManagerTellsFocus() {
        QWidget window;
        host::QtWindowManager manager(&window);
        Listener listener;
        // Added before the window is shown, so the first activation cannot pass unheard.
        manager.addListener(&listener);
        manager.show();
        manager.focus();
        // Activation comes from the platform through the event loop, so it has to be awaited
        // before the focus is checked.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QVERIFY(manager.isFocused());
        // Only asks that focus was among the events, since the platform may send others around it.
        QVERIFY(listener.heard.contains(QStringLiteral("focus")));
    }

    // A window minimised by the title bar's button comes back when the application shows it
    // (the tray icon, "Open Zent", the tray's Quit question): restored and active. Hidden to
    // the tray after it was minimised, it comes back restored too.
    void shownWindowComesBackFromMinimised_data() {
        QTest::addColumn<bool>("hiddenToo");
        QTest::addColumn<bool>("focusOnly");
        // The rows differ in the way back: by show() and focus(), the same after a hide, or by
        // focus() alone.
        QTest::newRow("minimised, shown") << false << false;
        QTest::newRow("minimised, then hidden, shown") << true << false;
        QTest::newRow("minimised, focused") << false << true;
    }
    void shownWindowComesBackFromMinimised() {
        QFETCH(bool, hiddenToo);
        QFETCH(bool, focusOnly);
        QWidget window;
        host::QtWindowFrameKit kit(&window);
        host::QtWindowManager manager(&window);
        manager.show();
        // The window must really be on screen before it is minimised, or the test would only
        // change the state of a window still on its way up.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        kit.minimize();
        QVERIFY(window.isMinimized());
        if (hiddenToo) {
            // Hiding does not clear the minimised state, so a plain show afterwards would bring
            // the window back still minimised.
            manager.hide();
        }
        if (!focusOnly) {
            manager.show();
        }
        manager.focus();
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isVisible());
        if (!hiddenToo) {
            // The activation comes from the platform, a turn or more later. (The offscreen
            // platform does not activate a window shown again after a hide.)
            QTRY_VERIFY(manager.isFocused());
        }
    }

    void frameKitDrivesTheWindow() {
        // Made with new, because the test deletes the window while the kit still exists.
        auto* window = new QWidget;
        host::QtWindowFrameKit kit(window);
        QVERIFY(kit.apiLoaded());
        window->show();
        kit.startDrag();  // the offscreen platform has no system move; nothing breaks
        kit.minimize();
        QVERIFY(window->isMinimized());
        host::QtWindowManager manager(window);
        Listener listener;
        manager.addListener(&listener);
        manager.setPreventClose(true);
        // The kit was built without the manager, yet its close is held back and reported all the
        // same. So the guard has to act on the window, not just on calls to the manager.
        kit.close();
        QCOMPARE(listener.heard, QStringList{"close"});
        manager.setPreventClose(false);
        kit.close();
        QVERIFY(!window->isVisible());
        // The kit does not own the window and has to notice that it is gone: apiLoaded() turns
        // false, and the close() that follows must do nothing rather than touch a deleted widget.
        delete window;
        QVERIFY(!kit.apiLoaded());
        kit.close();
    }

    void urlLauncherSchemes_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        // What opens is http or https with a host, or mailto with an address. Everything else is
        // refused, be it a file, a script, another program's scheme or no scheme at all. QUrl
        // lower-cases the scheme, so HTTPS passes as https.
        QTest::newRow("https") << "https://pay.zent.example/vipcheckout.html?amount=1" << true;
        QTest::newRow("http") << "http://example.org/" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://example.org/" << true;
        QTest::newRow("mailto") << "mailto:support@zent.example?subject=Query" << true;
        QTest::newRow("http without host") << "http:///etc/passwd" << false;
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("local path") << "/usr/bin/xterm" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("other program's scheme") << "alipays://platformapi/startapp" << false;
        QTest::newRow("app link") << "app://home" << false;
        QTest::newRow("empty") << "" << false;
    }

    void urlLauncherSchemes() {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        // The opener exits with 0, so when launch() gives false it is the launcher that refused,
        // not the opener that failed.
        testing_support::StandInOpener opener(0);
        host::QtUrlLauncher launcher;
        QCOMPARE(launcher.canLaunch(QUrl(url)), opens);
        if (!opens) {
            // Must be set before the launch. It also demands the message: a refusal without this
            // warning fails the test.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("url_launcher: refused to open a link.*"));
        }
        QCOMPARE(launch(launcher, QUrl(url)), opens);
        // A refused link never reaches the opener; a false answer alone would not show that.
        QCOMPARE(opener.opened().size(), opens ? 1 : 0);
    }

    // The opener's output is never the process's own: what it prints is captured and printed
    // with the link and its secret masked. An opener that exits with an error (xdg-open without
    // a browser) has not opened the link; one that cannot be found neither.
    void urlLauncherMasksTheOpenerAndHearsItsExit_data() {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no browser: exit 3") << 3;
        QTest::newRow("opened: exit 0") << 0;
    }
    void urlLauncherMasksTheOpenerAndHearsItsExit() {
        QFETCH(int, exitCode);
        const QString secret = QStringLiteral("pi_123_secret_456");
        const QUrl link(QStringLiteral("https://pay.zent.example/vipcheckout.html?amount=12.0"
                                       "&currency=USD&lang=en&clientsecret=") +
                        secret + QStringLiteral("&url=orlim:windows"));
        testing_support::StandInOpener opener(exitCode);
        QStringList warnings;
        // A Qt message handler is a plain function pointer, so the lambda cannot capture the list
        // and finds it through this static. The pointer is set anew below because the static is
        // initialised once, while each row has its own list.
        static QStringList* heard = nullptr;
        heard = &warnings;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { *heard << m; });
        host::QtUrlLauncher launcher;
        testing_support::StderrCapture stderrCapture;
        const bool opened = launch(launcher, link);
        // Both are put back before the first check, so a failing check is reported the usual way
        // and not into the capture.
        stderrCapture.restore();
        qInstallMessageHandler(previous);
        QCOMPARE(opened, exitCode == 0);
        // Masking is for what gets printed; the opener itself receives the full link, secret
        // included.
        QCOMPARE(opener.opened(), QStringList{link.toString(QUrl::FullyEncoded)});
        QVERIFY2(!stderrCapture.text().contains(secret), qPrintable(stderrCapture.text()));
        const QString said = warnings.join(u'\n');
        QVERIFY2(!said.contains(secret) && !said.contains(QLatin1String("vipcheckout")),
                 qPrintable(said));
        // The opener's complaint is passed on with its wording intact and <link> where the address
        // stood, so the log still tells what went wrong.
        QVERIFY2(said.contains(QLatin1String("no method available for opening '<link>'")),
                 qPrintable(said));
        // The exit code is named for exit 3 and not for exit 0.
        QCOMPARE(said.contains(QLatin1String("failed (exit 3)")), exitCode != 0);
    }

    void urlLauncherWithoutAnOpener() {
        QTest::ignoreMessage(QtWarningMsg,
                             "url_launcher: no zent-no-such-opener to open links with");
        // The name of the missing program appears in the warning. No opener is an ordinary answer
        // of false, still given after launch() has returned.
        host::QtUrlLauncher launcher(QStringLiteral("zent-no-such-opener"));
        QVERIFY(!launch(launcher, QUrl(QStringLiteral("https://example.org/"))));
    }

    // Every form of the link, and each longer value of its query, is masked; short words stay.
    void urlLauncherMasks() {
        // The value of clientsecret reads "s e+cret" once decoded: %20 is a space and %2B a plus
        // sign. A program may print either form.
        const QUrl link(QStringLiteral("https://pay.example/c?lang=en&clientsecret=s%20e%2Bcret"));
        QCOMPARE(
            host::QtUrlLauncher::masked(
                QStringLiteral("a ") + link.toString(QUrl::FullyEncoded) + QStringLiteral(" b"),
                link),
            QStringLiteral("a <link> b"));
        // Both forms of the value become <link>. The word "secret" in front is no value of the
        // query and stays; "en" is one, but too short to mask without spoiling ordinary text.
        QCOMPARE(
            host::QtUrlLauncher::masked(QStringLiteral("secret s e+cret, s%20e%2Bcret; en"), link),
            QStringLiteral("secret <link>, <link>; en"));
    }

    // A local page loads with the states loading, then navigation completed.
    void webViewLoadsLocalPages() {
        QTemporaryDir dir;
        QFile page(dir.filePath("help.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(
            "<html><body><p>Help text</p><a href='other.html'>next</a>"
            "<a href='https://example.org/'>web</a></body></html>");
        page.close();
        QFile other(dir.filePath("other.html"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("<p>Second page</p>");
        other.close();

        QWidget parent;
        host::TextBrowserWebViewFactory factory;
        std::unique_ptr<WebView> view = factory.create(&parent);
        // The interface does not show the browser widget inside, which the checks on palette, text
        // and links need.
        auto* browserView = static_cast<host::TextBrowserWebView*>(view.get());
        QCOMPARE(view->widget()->parentWidget(), &parent);
        QVERIFY(view->initialize());
        QVERIFY(view->setBackgroundColor(QColor(0, 0, 0, 0)));
        QCOMPARE(browserView->browser()->palette().color(QPalette::Base).alpha(), 0);
        // A viewport that filled its own background would paint over the transparency asked for.
        QVERIFY(!browserView->browser()->viewport()->autoFillBackground());
        QVERIFY(view->setPopupWindowPolicy(WebView::PopupPolicy::deny));
        QCOMPARE(browserView->popupPolicy(), WebView::PopupPolicy::deny);

        QList<WebView::LoadingState> states;
        view->setLoadingStateHandler([&](WebView::LoadingState s) { states << s; });
        view->loadUrl(dir.filePath("help.html"));
        // The first state is reported within loadUrl() and the second one later, from the event
        // loop. So the handler has to be set before the load, or it misses the first.
        QCOMPARE(states, QList<WebView::LoadingState>{WebView::LoadingState::loading});
        QVERIFY(testing_support::waitUntil([&] { return states.size() == 2; }));
        QCOMPARE(states.last(), WebView::LoadingState::navigationCompleted);
        QVERIFY(browserView->browser()->toPlainText().contains(QStringLiteral("Help text")));

        // Links to local pages are followed in place; links to the web are not.
        emit browserView->browser()->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
        // The page is unchanged after the web link: it was neither followed nor replaced by an
        // error.
        QVERIFY(browserView->browser()->toPlainText().contains(QStringLiteral("Help text")));
        // A relative link, resolved against the page now shown, so other.html is looked for beside
        // help.html.
        emit browserView->browser()->anchorClicked(QUrl(QStringLiteral("other.html")));
        QVERIFY(browserView->browser()->toPlainText().contains(QStringLiteral("Second page")));

        // A file URL works as well as the plain path used above. The second page was on display,
        // so seeing the help text again proves a fresh load.
        view->loadUrl(QUrl::fromLocalFile(dir.filePath("help.html")).toString());
        QVERIFY(browserView->browser()->toPlainText().contains(QStringLiteral("Help text")));
    }

    void webViewShowsOnlyLocalFiles_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("refused");
        QTest::newRow("web page") << "https://example.org/" << true;
        QTest::newRow("data") << "data:text/html,<p>x</p>" << true;
        // A missing local file is not a refusal: no warning is expected, yet the load has to end
        // in the same way.
        QTest::newRow("missing file") << "/nonexistent/page.html" << false;
    }

    void webViewShowsOnlyLocalFiles() {
        QFETCH(QString, location);
        QFETCH(bool, refused);
        QWidget parent;
        host::TextBrowserWebView view(&parent);
        QList<WebView::LoadingState> states;
        view.setLoadingStateHandler([&](WebView::LoadingState s) { states << s; });
        if (refused) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("web_view: refused.*"));
        }
        view.loadUrl(location);
        // Refused or missing, a load still goes through both states, so an application that waits
        // for completion is not left waiting.
        QVERIFY(testing_support::waitUntil([&] { return states.size() == 2; }));
        QCOMPARE(states.last(), WebView::LoadingState::navigationCompleted);
        // The reader gets some text instead of an empty page, and a web address never becomes the
        // browser's source.
        QVERIFY(!view.browser()->toPlainText().isEmpty());
        QVERIFY(!view.browser()->source().isValid() || view.browser()->source().isLocalFile());
    }

    void trayMenu() {
        host::QtSystemTray tray(QDir::tempPath());
        QStringList clicked;
        // An entry is a label, an action and whether it is a separator. Minimize has no action on
        // purpose of the check below: triggering it must do nothing.
        tray.setContextMenu({{QStringLiteral("Open Zent"), [&] { clicked << "open"; }, false},
                             {QStringLiteral("Minimize"), {}, false},
                             {QString(), {}, true},
                             {QStringLiteral("Quit"), [&] { clicked << "quit"; }, false}});
        const QList<QAction*> actions = tray.menu()->actions();
        QCOMPARE(actions.size(), 4);
        QCOMPARE(actions[0]->text(), QStringLiteral("Open Zent"));
        QVERIFY(actions[2]->isSeparator());
        // Triggered from the bottom up: Quit, Minimize, Open Zent. Two names are noted, in that
        // order, so each entry runs its own action.
        actions[3]->trigger();
        actions[1]->trigger();
        actions[0]->trigger();
        QCOMPARE(clicked, QStringList({"quit", "open"}));
        // A new menu replaces the old one.
        tray.setContextMenu({{QStringLiteral("Quit"), {}, false}});
        QCOMPARE(tray.menu()->actions().size(), 1);
        tray.setTitle(QStringLiteral("Zent"));
        QCOMPARE(tray.title(), QStringLiteral("Zent"));
    }

    void trayIcon() {
        QTemporaryDir data;
        QDir(data.path()).mkpath(QStringLiteral("assets"));
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(data.filePath("assets/icon.png")));
        host::QtSystemTray tray(data.path());
        // Paths are taken relative to the data folder given to the constructor. A missing image
        // makes the set-up fail.
        QVERIFY(!tray.initSystemTray(QStringLiteral("assets/missing.ico")));
        // Success depends on the desktop having a tray. Without one the answer is false, but the
        // icon object is still made and keeps its image and tooltip.
        QCOMPARE(tray.initSystemTray(QStringLiteral("assets/icon.png")), tray.isAvailable());
        QVERIFY(tray.icon() != nullptr);
        QVERIFY(!tray.icon()->icon().isNull());
        tray.setToolTip(QStringLiteral("Zent"));
        QCOMPARE(tray.icon()->toolTip(), QStringLiteral("Zent"));

        QStringList events;
        tray.setEventHandler([&](const QString& name) { events << name; });
        // The signals are emitted by hand, so the test needs no real tray. Four activations give
        // three names: the middle click has none and is dropped.
        emit tray.icon()->activated(QSystemTrayIcon::Trigger);
        emit tray.icon()->activated(QSystemTrayIcon::Context);
        emit tray.icon()->activated(QSystemTrayIcon::DoubleClick);
        emit tray.icon()->activated(QSystemTrayIcon::MiddleClick);
        QCOMPARE(events, QStringList({"click", "right-click", "double-click"}));
    }

    // Without the X11 platform's report of tray changes (offscreen has none, and no tray), the
    // handler hears nothing until a tray really comes.
    void trayAvailabilityWithoutThePlatformsReport() {
        host::QtSystemTray tray(QDir::tempPath());
        QList<bool> heard;
        tray.setAvailabilityHandler([&](bool available) { heard << available; });
        QVERIFY(!tray.hearsTrayChanges());
        QVERIFY(!tray.isAvailable());
        // Setting it again (the root made anew) starts no second watch; clearing it is quiet.
        tray.setAvailabilityHandler([&](bool available) { heard << available; });
        tray.setAvailabilityHandler({});
        // Gives anything the calls above may have queued its chance to run, so the empty list is
        // not just a matter of looking too early.
        QCoreApplication::processEvents();
        QVERIFY(heard.isEmpty());
    }
};

ZENT_TEST_MAIN(PluginsTest)
#include "test_plugins.moc"
