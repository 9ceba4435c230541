// The pages that show a list the service sends, against the stand-in service with that many
// items (the demo's, then made-up ones), warm. The service runs in a process of its own
// (build/zent-devservice, started again with the counts each benchmark asks for) and the client
// in this one speaks to it over the service's TLS channel, as the app does, so the figures are
// the client's alone:
// - the subscription page with N products: from the page's creation (it asks for the products)
//   to its first paint with the cards;
// - the devices page with N devices: from the device load to the page painted with its rows;
// - the inbox with N notifications: from the notification fetch to the page painted with its
//   rows;
// - the voucher page with N vouchers of the user: from the page's creation (it asks for the
//   promotions and the vouchers) to its first paint with the cards;
// - the purchase history with N orders: from the order fetch to the page painted with its rows.
// Each reports the wall time, the GUI thread's CPU time, the resident memory the page added and
// the bytes the client printed meanwhile. Run it offscreen (the default) or on an X display:
// QT_QPA_PLATFORM=xcb DISPLAY=:N.
#include "app/l10n/app_locale.h"
#include "app/lang/translation_service.h"
#include "app/pages/controllers/msg_controller.h"
#include "app/pages/controllers/product_controller.h"
#include "app/pages/controllers/user_controller.h"
#include "app/pages/controllers/voucher_controller.h"
#include "app/pages/views/inbox_view.h"
#include "app/pages/views/purchase_history_view.h"
#include "app/pages/views/tablet_devices_view.h"
#include "app/pages/views/vip_view.h"
#include "app/pages/views/voucher_view.h"
#include "app/pages/views/widgets/inbox_row.h"
#include "app/pages/views/widgets/voucher_card.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "bench/app_bench_main.h"
#include "bench/bench_measures.h"
#include "tests/fault/service_process.h"
#include "tests/support/app_scene.h"

#include "l10n.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace testing_support;

namespace {

using bench_measures::anonymousResidentBytes;
using bench_measures::residentBytes;
using bench_measures::spin;
using bench_measures::threadCpuNs;

// Runs the event loop until `done` holds and what the loop had to do then is done (the window's
// pending repaint comes before a marker posted at the lowest priority), or `timeoutMs` pass.
bool settleUntil(const std::function<bool()>& done, int timeoutMs) {
    QEventLoop loop;
    bool marked = false;
    bool hit = false;
    struct Marker : QObject {
        std::function<void()> fn;
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User) {
                return QObject::event(e);
            }
            fn();
            return true;
        }
    } target;
    target.fn = [&] {
        hit = true;
        loop.quit();
    };
    const auto watch =
        QObject::connect(QAbstractEventDispatcher::instance(),
                         &QAbstractEventDispatcher::aboutToBlock, &target, [&] {
                             if (!marked && done()) {
                                 marked = true;
                                 QCoreApplication::postEvent(&target, new QEvent(QEvent::User),
                                                             std::numeric_limits<int>::min());
                             }
                         });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    loop.exec();
    QObject::disconnect(watch);
    return hit;
}

// What the client prints, counted instead of written.
struct PrintedBytes {
    qint64 bytes = 0;
    qint64 lines = 0;
    console::Sink previous;
    PrintedBytes() {
        previous = console::setSink([this](const QString& line) {
            bytes += line.toUtf8().size() + 1;
            ++lines;
        });
    }
    ~PrintedBytes() { console::setSink(std::move(previous)); }
};

// The stand-in service in a process of its own, on a data folder of the rig's, and a warm client
// in this process pointed at it: the service's paid account signed in, the user stream and the
// tunnel mirror running.
struct Rig {
    QTemporaryDir data;
    fault::EnvScope env;
    fault::ServiceProcess service{QStringLiteral(ZENT_DEVSERVICE), data.path()};
    QStringList serving{QStringLiteral("(none)")};  // the made-up items of the run serving now
    std::unique_ptr<ClientScene> scene;

    Rig() {
        serve({});  // its first start makes the certificates the client reads
        env.set("ZENT_SERVICE_DATA", data.path());
        env.set("ZENT_CLIENT_P12", service.certFile(QStringLiteral("client.p12")));
        env.set("ZENT_ROOT_P12", service.certFile(QStringLiteral("root.p12")));
        scene = std::make_unique<ClientScene>(ClientScene::Options{
            .window = QSize(900, 700), .deviceLocale = QStringLiteral("en-US")});
        // The service dates its items by the real clock.
        scene->clock.setWallMs(QDateTime::currentMSecsSinceEpoch());
        scene->startMirrors();
        if (!testing_support::waitUntil(
                [this] { return scene->users.user.get().vip_type() == types::VIP; },
                kSetUpWaitMs)) {
            throw std::runtime_error("the paid account did not arrive");
        }
        if (!scene->window.showOnScreen()) {
            throw std::runtime_error("the window was not shown");
        }
        spin(500);
    }

    // The service holds these made-up items (such as "--vouchers", "10000") from now on: a run
    // of it with them, once the client's streams are open on it again.
    void serve(const QStringList& items) {
        if (items == serving) {
            return;
        }
        // A failure ends the run here, and the service with it: nothing ends it after that.
        const auto fail = [this](const char* what) {
            service.kill();
            throw std::runtime_error(what);
        };
        if (!service.start(QStringList{QStringLiteral("--paid")} + items)) {
            fail("the stand-in service did not start");
        }
        serving = items;
        if (scene && !testing_support::waitUntil(
                         [this] {
                             return service.accepted(QStringLiteral("WatchUser")) > 0 &&
                                    service.accepted(QStringLiteral("WatchTunnelStatus")) > 0;
                         },
                         kSetUpWaitMs)) {
            fail("the client did not come back to the service");
        }
        spin(300);
    }
    void serve(const char* option, int count) {
        serve({QString::fromLatin1(option), QString::number(count)});
    }
};

Rig* theRig = nullptr;

Rig& rig() {
    if (theRig == nullptr) {
        theRig = new Rig();  // lives for the run: the client stays warm between benchmarks
    }
    return *theRig;
}

// One measured showing: `start` makes the page (and whatever load it needs), `shown` tells when
// the page shows its list. The page is deleted after the measure.
void measure(benchmark::State& state, const std::function<QWidget*()>& start,
             const std::function<bool(QWidget*)>& shown, int timeoutMs) {
    Rig& r = rig();
    qint64 grown = 0;
    qint64 anonGrown = 0;
    qint64 cpu = 0;
    qint64 printed = 0;
    for (auto _ : state) {
        spin(50);
        const qint64 before = residentBytes();
        const qint64 anonBefore = anonymousResidentBytes();
        PrintedBytes output;
        const qint64 cpuStart = threadCpuNs();
        QElapsedTimer wall;
        wall.start();
        QWidget* page = start();
        r.scene->window.add(page);
        if (!settleUntil([&] { return shown(page); }, timeoutMs)) {
            state.SkipWithError("the list was never shown");
            delete page;
            break;
        }
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
        cpu += threadCpuNs() - cpuStart;
        grown = std::max(grown, residentBytes() - before);
        anonGrown = std::max(anonGrown, anonymousResidentBytes() - anonBefore);
        printed += output.bytes;
        delete page;
    }
    const qint64 n = std::max<qint64>(1, state.iterations());
    state.counters["gui_cpu_ms"] = benchmark::Counter(cpu / 1e6 / n);
    state.counters["rss_growth_mb"] = grown / 1e6;
    state.counters["anon_growth_mb"] = anonGrown / 1e6;
    state.counters["printed_kb"] = benchmark::Counter(printed / 1e3 / n);
}

// 100, 1,000 and 10,000 items, three showings each.
void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(100)
        ->Arg(1000)
        ->Arg(10000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

int timeoutFor(int items) {
    return 10'000 + items * 20;  // a page that freezes for minutes counts as never shown
}

void BM_ShowProducts(benchmark::State& state) {
    Rig& r = rig();
    const int count = int(state.range(0));
    r.serve("--products", count);
    ProductController& products = controller<ProductController>();
    measure(
        state,
        [&] {
            // A fresh run's state: the page asks for the list itself. The lists are dropped
            // rather than cleared: clearing a list that is shared allocates an empty one of the
            // same capacity, which would count in the next showing.
            products.cachedProducts = {};
            products.products.set({});
            products.productsLoaded.set(false);
            return new VIPView(&r.scene->window);
        },
        [count](QWidget* page) {
            // The first card shown is the service's last plan's.
            return page->findChild<QWidget*>(QStringLiteral("productCard_") +
                                             QString::number(count)) != nullptr;
        },
        timeoutFor(count));
}
BENCHMARK(BM_ShowProducts)->Apply(sizes);

void BM_ShowDevices(benchmark::State& state) {
    Rig& r = rig();
    const int count = int(state.range(0));
    r.serve("--devices", count);  // this computer, then made-up ones
    UserController& users = r.scene->users;
    measure(
        state,
        [&] {
            users.userDevices.set({});
            auto* page = new TabletDevicesView(&r.scene->window);
            detach(users.refreshUserDeviceInfo(), QStringLiteral("refreshUserDeviceInfo"));
            return page;
        },
        [&](QWidget* page) {
            return users.userDevices.get().size() == count &&
                   page->findChild<QWidget*>(QStringLiteral("deviceRow")) != nullptr;
        },
        timeoutFor(count));
}
BENCHMARK(BM_ShowDevices)->Apply(sizes);

void BM_ShowNotifications(benchmark::State& state) {
    Rig& r = rig();
    const int count = int(state.range(0));
    r.serve("--notifications", count);
    MsgController& msg = controller<MsgController>();
    measure(
        state,
        [&] {
            msg.notifies = {};
            msg.inboxList.set({});
            auto* page = new InboxView(&r.scene->window);
            detach(msg.init(), QStringLiteral("MsgController::init"));
            return page;
        },
        [&](QWidget* page) {
            return msg.inboxList.get().size() == count &&
                   !static_cast<InboxView*>(page)->rows().isEmpty();
        },
        timeoutFor(count));
}
BENCHMARK(BM_ShowNotifications)->Apply(sizes);

void BM_ShowVouchers(benchmark::State& state) {
    Rig& r = rig();
    const int count = int(state.range(0));
    r.serve("--vouchers", count);
    VoucherController& vouchers = controller<VoucherController>();
    vouchers.selectMode.set(false);
    measure(
        state,
        [&] {
            // The page's own refresh brings the list.
            vouchers.vouchers = {};
            return new VoucherView(&r.scene->window);
        },
        [&, count](QWidget* page) {
            return !vouchers.isRefreshing.get() && vouchers.vouchers.size() >= count &&
                   page->findChild<VoucherCard*>() != nullptr;
        },
        timeoutFor(count));
}
BENCHMARK(BM_ShowVouchers)->Apply(sizes);

void BM_ShowOrders(benchmark::State& state) {
    Rig& r = rig();
    const int count = int(state.range(0));
    r.serve("--orders", count);
    UserController& users = r.scene->users;
    measure(
        state,
        [&] {
            users.userOrders.set({});
            auto* page = new PurchaseHistoryView(&r.scene->window);
            detach(
                [](UserController& users) -> QCoro::Task<> {
                    users.userOrders.set(co_await users.getOrders());
                }(users),
                QStringLiteral("getOrders"));
            return page;
        },
        [&, count](QWidget* page) {
            return users.userOrders.get().size() == count &&
                   page->findChild<QWidget*>(QStringLiteral("orderRow")) != nullptr;
        },
        timeoutFor(count));
}
BENCHMARK(BM_ShowOrders)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    return bench_main::runAppBenchmarks(argc, argv, [] {
        if (theRig != nullptr) {
            theRig->service.kill(SIGTERM);  // the client is left to the end of the process
        }
    });
}
