// The library entry as the host calls it: window set-up through the window manager, the held
// first frame, the registry, the start-up event and the guarded preference store.

#include "app/main/app_entry.h"
#include "app/main/app_frame.h"
#include "app/main/first_frame.h"
#include "app/main/init_controller.h"
#include "app/routes/router.h"
#include "app/shared/app_context.h"
#include "app/shared/licences.h"
#include "app/shared/prefs_store.h"
#include "engine/engine_host.h"
#include "tests/support/fake_plugins.h"
#include "tests/support/service_fixture.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>

extern "C" bool zent_app_entry(engine::EngineHost* host);

namespace {

// Counts the paints of a widget and notes what stood at the first one.
class PaintProbe final : public QObject {
public:
    explicit PaintProbe(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
    int paints = 0;
    std::function<void()> atFirstPaint;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && ++paints == 1 && atFirstPaint) {
            atFirstPaint();
        }
        return false;
    }
};

// Eats every paint of the widgets it watches.
class PaintSwallower final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Paint; }
};

}  // namespace

class ShellEntryTest : public QObject {
    Q_OBJECT

    struct Started {
        testing_support::ServiceFixture service;  // the local service answers
        fakes::FakePlugins plugins;
        std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
        engine::EngineHost host;
        int framesShown = 0;
        ManualClock* clock = nullptr;  // the entry's context's, which drives its pauses
    };

    // Ready to start the library, whose context will run on a clock the test moves: the
    // start-up's own pauses (between its steps, the splash page's polls) take no real time.
    std::unique_ptr<Started> start() {
        auto s = std::make_unique<Started>();
        auto clock = std::make_unique<ManualClock>(QDateTime::currentMSecsSinceEpoch());
        clock->drivePauses();
        s->clock = clock.get();
        app_entry::setClockOfNextStart(std::move(clock));
        s->view->resize(1280, 720);
        s->host.view = s->view.get();
        s->host.plugins = &s->plugins.registry;
        s->host.firstFrameRendered = [p = s.get()] { ++p->framesShown; };
        return s;
    }

private slots:
    void cleanup() { QFile::remove(PrefsStore::defaultPath()); }

    // Runs before the cases that start the application: its start-up would go on in this one.
    // When the work waiting for the first paint runs.
    void afterFirstPaint_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<int>("paintsBefore");  // -1: any
        QTest::newRow("hidden: the next turn") << "hidden" << true << 0;
        QTest::newRow("shown next turn: after its first paint") << "shown later" << true << 1;
        QTest::newRow("shown, never painted: after the longest wait") << "unpainted" << true << 0;
        QTest::newRow("gone before: never") << "deleted" << false << 0;
    }

    void afterFirstPaint() {
        QFETCH(QString, window);
        QFETCH(bool, runs);
        QFETCH(int, paintsBefore);
        // No application runs yet: a context of the test's own times the longest wait.
        AppContext context;
        ManualClock& clock = testing_support::driveClock(context);
        auto top = std::make_unique<QWidget>();
        top->resize(200, 100);
        auto* view = new QWidget(top.get());
        auto* probe = new PaintProbe(top.get());
        if (window != "hidden" && window != "deleted") {
            // Queued before the call, like the window manager's show.
            QTimer::singleShot(0, top.get(), [&] { top->show(); });
        }
        int ran = 0;
        int paintsAtRun = -1;
        first_frame::afterFirstPaint(view, [&] {
            ++ran;
            paintsAtRun = probe->paints;
        });
        QCOMPARE(ran, 0);         // never before the call returns
        PaintSwallower unmapped;  // a window the window manager does not map is never painted
        if (window == "unpainted") {
            top->installEventFilter(&unmapped);
        } else if (window == "deleted") {
            top.reset();
        }
        QCoreApplication::processEvents();
        if (window == "unpainted") {
            // The longest wait starts on the turn after the call: nothing runs a moment before
            // its end, the work runs at it.
            QVERIFY(testing_support::waitUntil([&] { return clock.timersWaiting() == 1; }));
            clock.advance(first_frame::kPaintWaitMs - 1);
            QVERIFY(testing_support::turn());
            QCOMPARE(ran, 0);
            clock.advance(1);
            QVERIFY(testing_support::turn());
            QCOMPARE(ran, 1);
        } else if (runs) {
            QVERIFY(testing_support::waitUntil([&] { return ran > 0; }));
        }
        // Past the longest wait: the work has run once at most.
        clock.advance(2 * first_frame::kPaintWaitMs);
        QVERIFY(testing_support::turn());
        QVERIFY(testing_support::turn());
        QCOMPARE(ran, runs ? 1 : 0);
        if (!runs) {
            return;
        }
        QCOMPARE(paintsAtRun, paintsBefore);
    }

    void startUpSetsUpTheWindowAndHoldsTheFirstFrame() {
        testing_support::ConsoleCapture console;
        auto s = start();
        QVERIFY(zent_app_entry(&s->host));

        // The window manager: options once ready, frameless, shown, focused, then the flags.
        QCOMPARE(s->plugins.windowManager.calls.mid(0, 8),
                 (QStringList{"ensureInitialized", "waitUntilReadyToShow", "setAsFrameless", "show",
                              "focus", "setMaximizable 0", "setMinimizable 1", "setResizable 0"}));
        const engine::WindowOptions& o = s->plugins.windowManager.options;
        QCOMPARE(*o.size, QSizeF(0.6 * 1280, 0.45 * 1280));
        QVERIFY(o.center);
        QCOMPARE(*o.backgroundColor, QColor(0, 0, 0, 0));
        QCOMPARE(*o.skipTaskbar, false);
        QCOMPARE(o.titleBarStyle, QStringLiteral("normal"));
        QCOMPARE(*o.windowButtonVisibility, true);
        // Closing is intercepted from the start.
        QVERIFY(s->plugins.windowManager.preventClose);

        // The sizes are written back on every start.
        PrefsStore& prefs = init_controller::sharedPref();
        QCOMPARE(prefs.getDouble("window_width"), std::optional<double>(768));
        QCOMPARE(prefs.getDouble("window_height"), std::optional<double>(576));

        // The packaged fonts' licence is listed, read from the packaged assets.
        const QList<LicenceEntry> listed = licences::list();
        QCOMPARE(listed.size(), 1);
        QVERIFY(listed[0].text.contains("Open Font License"));

        // All 23 controllers stand before any screen is built.
        QCOMPARE(registry().names(), init_controller::registryOrder());

        // The start-up event is sent before the catalogue loads, and fails on the desktop.
        QVERIFY(console.lines().contains("google analytics send event : qiv_sys_lang_en_US"));
        // (It asks the service for the device id first, which answers from the first call on.)
        QVERIFY(testing_support::waitUntil(
            [&] { return console.contains("google analytics is error: "); }));

        // The splash page releases the first frame once the start-up has finished.
        QVERIFY(testing_support::runClockUntil(*s->clock, [&] { return s->framesShown == 1; }));
        auto* frameHost = s->view->findChild<QWidget*>("frameHost");
        QVERIFY(frameHost != nullptr && !frameHost->isHidden());
        QVERIFY(console.lines().contains("navigatorToNext"));
        QVERIFY(init_controller::appInitialized().get());
    }

    void firstRunFlagIsClearedAtStartUp() {
        auto s = start();
        QVERIFY(zent_app_entry(&s->host));
        QVERIFY(testing_support::runClockUntil(
            *s->clock, [] { return init_controller::appInitialized().get(); }));
        QCOMPARE(init_controller::sharedPref().getBool("is_first_run"), std::optional<bool>(false));
    }

    void damagedStoreIsKeptAsideAndTheDefaultSizeWritten() {
        QDir().mkpath(QFileInfo(PrefsStore::defaultPath()).absolutePath());
        QFile file(PrefsStore::defaultPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();

        testing_support::ConsoleCapture console;
        auto s = start();
        QVERIFY(zent_app_entry(&s->host));
        QVERIFY(console.lines().contains("sharedpref keeping the damaged file aside"));
        QVERIFY(console.contains("sharedpref damaged file kept as " + PrefsStore::defaultPath() +
                                 ".damaged-"));
        QVERIFY(console.contains("sharedpref get instance error: "));
        auto reopened = PrefsStore::open(PrefsStore::defaultPath());
        QCOMPARE(reopened->getDouble("window_width"), std::optional<double>(768));
    }

    // A store that cannot be opened even after keeping its file aside: the app runs on a memory
    // store for this run instead of stopping at that step.
    void unopenableStoreStillStartsTheApp() {
        const QString path = PrefsStore::defaultPath();
        QDir().mkpath(path + "/blocked");  // a folder where the file should be: cannot be removed
        auto s = start();
        QVERIFY(zent_app_entry(&s->host));
        QCOMPARE(registry().size(), 23);
        QVERIFY(testing_support::runClockUntil(*s->clock, [&] { return s->framesShown == 1; }));
        QVERIFY(init_controller::sharedPref().path().isEmpty());
        QVERIFY(init_controller::sharedPref().getDouble("window_width").has_value());
        QDir(path).removeRecursively();
    }

    // A desktop's window manager shows the window a turn after the options are in: the empty
    // held frame is painted before any controller or screen is built, and the start-up goes on
    // from there in its own order.
    void heldFramePaintsBeforeTheApplicationIsBuilt() {
        auto s = start();
        s->plugins.windowManager.readyLater = true;
        s->plugins.windowManager.window = s->view.get();
        auto* probe = new PaintProbe(s->view.get());
        int controllersAtPaint = -1;
        int framesAtPaint = -1;
        probe->atFirstPaint = [&] {
            controllersAtPaint = registry().size();
            framesAtPaint = int(s->view->findChildren<AppFrame*>().size());
        };
        QVERIFY(zent_app_entry(&s->host));
        QCOMPARE(registry().size(), 0);
        QVERIFY(testing_support::waitUntil([&] { return probe->paints > 0; }));
        QCOMPARE(controllersAtPaint, 0);
        QCOMPARE(framesAtPaint, 0);
        QVERIFY(testing_support::runClockUntil(*s->clock, [&] { return s->framesShown == 1; }));
        QCOMPARE(registry().names(), init_controller::registryOrder());
        QCOMPARE(s->view->findChildren<AppFrame*>().size(), 1);
        QVERIFY(init_controller::appInitialized().get());
    }

    void noHostViewIsRefused() {
        engine::EngineHost host;
        QVERIFY(!zent_app_entry(&host));
        QVERIFY(!zent_app_entry(nullptr));
    }
};

ZENT_TEST_MAIN(ShellEntryTest)
#include "test_shell_entry.moc"
