// The connection's costs against the stand-in service, warm, in this process:
// - the time from a press of the start button to the first paint of the home page's button in
//   its "connected" look, with the service's simulated start delay set to zero;
// - the client's work per tunnel status change: GUI-thread CPU time from the status leaving the
//   service to the home page painted with it;
// - the steady state with the home page shown, for a guest with the tunnel stopped and for a
//   subscriber with the tunnel connected: CPU time per minute, wake-ups of the event loop and
//   paints per second (measured over a few seconds and scaled);
// - opening the zone picker with 10, 100 and 1,000 zones: the time from its creation to its
//   first paint, and the memory it adds.
// Run it offscreen (the default) or on an X display: QT_QPA_PLATFORM=xcb DISPLAY=:N.
#include "app/l10n/app_locale.h"
#include "app/lang/translation_service.h"
#include "app/pages/views/home.h"
#include "app/pages/views/selector.h"
#include "app/pages/views/widgets/start_button.h"
#include "app/shared/detach.h"
#include "bench/app_bench_main.h"
#include "bench/bench_measures.h"
#include "tests/connection/connection_scene.h"
#include "tools/devservice/demo_data.h"

#include "l10n.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <functional>
#include <limits>
#include <memory>
#include <thread>

using namespace connection_test;

namespace {

using bench_measures::residentBytes;
using bench_measures::spin;
using bench_measures::threadCpuNs;

// Voluntary context switches of the calling thread: each is a sleep that something woke.
long threadSwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

qint64 processCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Runs `loop` until it quits, or `ms` pass.
void execFor(QEventLoop& loop, int ms) {
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(ms);
    loop.exec();
}

// Runs the event loop until a paint of `widget` finds `done` true (or 5 s pass); no polling.
class PaintWait : public QObject {
public:
    PaintWait(QWidget* widget, std::function<bool()> done) : done_(std::move(done)) {
        widget->installEventFilter(this);
    }
    bool wait() {
        execFor(loop_, 5000);
        return hit_;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !hit_ && done_()) {
            hit_ = true;
            QTimer::singleShot(0, &loop_, &QEventLoop::quit);
        }
        return false;
    }

private:
    std::function<bool()> done_;
    QEventLoop loop_;
    bool hit_ = false;
};

// Runs the event loop until `done` holds and what the loop had to do then is done: the window's
// pending repaint (posted at low priority) comes before a marker posted at the lowest. Unlike a
// wait for a paint of one widget, this also ends when nothing needs to be painted.
class SettleWait : public QObject {
public:
    explicit SettleWait(std::function<bool()> done) : done_(std::move(done)) {
        watch_ =
            QObject::connect(QAbstractEventDispatcher::instance(),
                             &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                                 if (!marked_ && done_()) {
                                     marked_ = true;
                                     QCoreApplication::postEvent(this, new QEvent(QEvent::User),
                                                                 std::numeric_limits<int>::min());
                                 }
                             });
    }
    bool wait() {
        execFor(loop_, 5000);
        QObject::disconnect(watch_);
        return hit_;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::User) {
            return QObject::event(event);
        }
        hit_ = true;
        loop_.quit();
        return true;
    }

private:
    std::function<bool()> done_;
    QMetaObject::Connection watch_;
    QEventLoop loop_;
    bool marked_ = false;
    bool hit_ = false;
};

// A warm client: the service answering at once, a paid user, the home page on screen.
struct Rig {
    Scene scene;
    QWidget window;
    HomeView* home = nullptr;

    Rig() {
        devservice::Timing timing = scene.service.state().timing();
        timing.tunnelStartMs = 0;
        timing.tunnelStopMs = 0;
        scene.service.state().setTiming(timing);
        scene.startMirrors();
        testing_support::runTask(scene.nodes.nodeModel.getWatchNodeConf());
        detach(scene.nodes.nodeModel.startWatchNodeConf(), QStringLiteral("watchNodeConf"));
        testing_support::runTask(scene.assets.init());
        scene.signIn(user(types::COMBO_B, scene.clock.wallSeconds() + 86400 * 30));
        window.resize(1100, 620);
        auto* row = new QHBoxLayout(&window);
        home = new HomeView(&window);
        row->addWidget(home);
        window.show();
        spin(1500);  // the page's own start-up work is done
    }

    connection_widgets::StartButton* button() const { return home->startButton(); }
    bool showsConnected() const {
        return button()->picture() == QLatin1String("assets/connect_connected_light.webp");
    }
};

Rig& rig() {
    static Rig* r = new Rig();  // lives for the run: the client stays warm between benchmarks
    return *r;
}

void BM_StartPressToConnectedPaint(benchmark::State& state) {
    Rig& r = rig();
    qint64 cpu = 0;
    for (auto _ : state) {
        r.scene.setTunnel(status(api::STOPPED));
        {
            PaintWait stopped(r.button(), [&] { return !r.showsConnected(); });
            r.button()->update();
            stopped.wait();
        }
        spin(20);
        PaintWait connected(r.button(), [&] { return r.showsConnected(); });
        const qint64 cpuStart = threadCpuNs();
        QElapsedTimer wall;
        wall.start();
        r.button()->click();
        if (!connected.wait()) {
            state.SkipWithError("the connected look was never painted");
            break;
        }
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
        cpu += threadCpuNs() - cpuStart;
    }
    state.counters["gui_cpu_ms"] =
        benchmark::Counter(cpu / 1e6 / std::max<qint64>(1, state.iterations()));
}
BENCHMARK(BM_StartPressToConnectedPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// One status from the service to the page painted with it, alternating two nodes. With
// cards:1, the two cards the page opens at the start of a session (the voucher offer and the
// notice) stand over it, as they do until the user closes them; with cards:0 they are closed.
// (They open a while after the page: the benchmark waits for them, so that every repetition
// measures the same scene.)
void BM_StatusChangeClientWork(benchmark::State& state) {
    Rig& r = rig();
    const bool cards = state.range(0) != 0;
    r.scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
    spin(100);
    if (!testing_support::waitUntil([] { return testing_support::openCards().size() >= 2; },
                                    10000)) {
        state.SkipWithError("the session's two cards did not open");
        return;
    }
    if (!cards) {
        closeCards();
    }
    if (int(testing_support::openCards().size()) != (cards ? 2 : 0)) {
        state.SkipWithError("the page's cards are not as expected");
        return;
    }
    const auto partsRedrawn = [&r] {
        const HomeView::Redraws& d = r.home->redraws();
        return d.top + d.startButton + d.statusLine + d.serversTile + d.routingTile +
               d.voucherButton;
    };
    const int partsBefore = partsRedrawn();
    const int pagesBefore = r.home->redraws().all;
    int i = 0;
    for (auto _ : state) {
        const QString node = (++i % 2) ? QStringLiteral("kr-sel-01") : QStringLiteral("jp-tyo-01");
        const bool starting = i % 4 == 1;
        // The page has redrawn its parts for this status (the node alone changes nothing of the
        // button's look) and shows it.
        const int redrawn = r.home->redraws().startButton;
        SettleWait painted([&] {
            return r.home->redraws().startButton > redrawn &&
                   (starting ? !r.showsConnected()
                             : r.showsConnected() && r.scene.home.nodeActive.get() == node);
        });
        const qint64 cpuStart = threadCpuNs();
        // The service's side runs on a thread of its own, as it does in its own process.
        std::thread service([&r, starting, node] {
            r.scene.service.push(QStringLiteral("WatchTunnelStatus"),
                                 starting ? status(api::STARTING) : status(api::RUNNING, node));
        });
        const bool shown = painted.wait();
        service.join();
        if (!shown) {
            state.SkipWithError("the status was never painted");
            break;
        }
        state.SetIterationTime((threadCpuNs() - cpuStart) / 1e9);
    }
    // Parts of the home page redrawn per status (start button, status line, servers tile, ...;
    // a whole-page redraw counts as all six), and whole-page redraws per status.
    const double statuses = std::max<double>(1, state.iterations());
    const int pages = r.home->redraws().all - pagesBefore;
    state.counters["parts_per_status"] = (partsRedrawn() - partsBefore) / statuses;
    state.counters["pages_per_status"] = pages / statuses;
}
BENCHMARK(BM_StatusChangeClientWork)
    ->ArgName("cards")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

// Paints of any widget, counted while it lives.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The home page shown, nothing happening: what the app costs just sitting there.
void measureIdle(benchmark::State& state) {
    constexpr int kWindowMs = 6000;
    for (auto _ : state) {
        int wakeups = 0;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        const auto counting =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
        PaintCounter paints;
        const long switches = threadSwitches();
        const qint64 gui = threadCpuNs();
        const qint64 all = processCpuNs();
        spin(kWindowMs);
        const double guiMs = (threadCpuNs() - gui) / 1e6;
        const double allMs = (processCpuNs() - all) / 1e6;
        const long woken = threadSwitches() - switches;
        QObject::disconnect(counting);
        state.SetIterationTime(kWindowMs / 1000.0);
        const double perMinute = 60000.0 / kWindowMs;
        state.counters["gui_cpu_ms_per_min"] = guiMs * perMinute;
        state.counters["process_cpu_ms_per_min"] = allMs * perMinute;
        state.counters["cpu_percent"] = allMs / kWindowMs * 100.0;
        state.counters["gui_cpu_percent"] = guiMs / kWindowMs * 100.0;
        // Passes of the event loop, and the GUI thread's sleeps that ended (a pass that follows
        // another without sleeping, such as a posted paint, costs no wake-up of the thread).
        state.counters["wakeups_per_s"] = wakeups * 1000.0 / kWindowMs;
        state.counters["gui_thread_wakeups_per_s"] = woken * 1000.0 / kWindowMs;
        state.counters["paints_per_s"] = paints.paints * 1000.0 / kWindowMs;
    }
}

// A guest (free level, no password yet), the tunnel stopped: the lock banner and the red button.
void BM_IdleHomeGuest(benchmark::State& state) {
    Rig& r = rig();
    types::User guest = user(types::COMBO_A, 0);
    guest.set_state(types::INITED);
    guest.clear_email();
    r.scene.signIn(guest);
    r.scene.setTunnel(status(api::STOPPED));
    spin(2500);  // past the fading texts and the notification fetches
    measureIdle(state);
}
BENCHMARK(BM_IdleHomeGuest)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// A subscriber, the tunnel connected.
void BM_SteadyStateConnected(benchmark::State& state) {
    Rig& r = rig();
    r.scene.signIn(user(types::COMBO_B, r.scene.clock.wallSeconds() + 86400 * 30));
    r.scene.setTunnel(status(api::RUNNING, QStringLiteral("jp-tyo-01")));
    spin(2500);  // past the fading texts and the notification fetches
    measureIdle(state);
}
BENCHMARK(BM_SteadyStateConnected)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The service lists `zones` zones (the demo's, then made-up ones); waits for the client to have
// them.
void serveZones(Rig& r, int zones) {
    const api::NodeConf conf = devservice::demo::nodeConf(zones);
    for (const auto& [node, delay] : devservice::demo::nodeDelays(conf)) {
        r.scene.service.state().setNodeDelay(QString::fromStdString(node), delay);
    }
    r.scene.service.state().setNodeConf(conf);
    for (int i = 0; i < 500 && r.scene.nodes.nodeModel.nodeConf.get().zones_size() != zones; ++i) {
        spin(10);
    }
}

// Opening the zone picker: from its creation to its first paint, beside the home page.
void BM_OpenZonePicker(benchmark::State& state) {
    Rig& r = rig();
    const int zones = int(state.range(0));
    r.scene.signIn(user(types::COMBO_B, r.scene.clock.wallSeconds() + 86400 * 30));
    serveZones(r, zones);
    if (r.scene.nodes.nodeModel.nodeConf.get().zones_size() != zones) {
        state.SkipWithError("the zones never arrived");
        return;
    }
    qint64 grown = 0;
    qint64 cpu = 0;
    for (auto _ : state) {
        spin(50);
        const qint64 before = residentBytes();
        const qint64 cpuStart = threadCpuNs();
        QElapsedTimer wall;
        wall.start();
        auto* picker = new SelectorView(&r.window);
        r.window.layout()->addWidget(picker);
        PaintWait painted(picker, [] { return true; });
        picker->show();
        if (!painted.wait()) {
            state.SkipWithError("the picker was never painted");
            break;
        }
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
        cpu += threadCpuNs() - cpuStart;
        grown = std::max(grown, residentBytes() - before);
        delete picker;
    }
    state.counters["gui_cpu_ms"] =
        benchmark::Counter(cpu / 1e6 / std::max<qint64>(1, state.iterations()));
    state.counters["rss_growth_mb"] = grown / 1e6;
    serveZones(r, 7);
}
BENCHMARK(BM_OpenZonePicker)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return bench_main::runAppBenchmarks(argc, argv);
}
