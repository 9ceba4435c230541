// Costs of the reactive core that every status change pays.
#include "app/shared/observable.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// Counting up from 1 against an initial 0 means no write repeats the value held, and the connected
// counter adds the cost of one direct slot call per emission.
static void BM_ObservableSetChanged(benchmark::State& state) {
    Observable<int> value(0);
    int n = 0;
    QObject::connect(&value, &ObservableBase::changed, [&n] { ++n; });
    int i = 0;
    for (auto _ : state) {
        value.set(++i);
    }
    benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_ObservableSetChanged);

// Every write repeats the text already held and nothing is connected, so this times set() without
// a listener.
static void BM_ObservableSetEqual(benchmark::State& state) {
    Observable<QString> value(QStringLiteral("RUNNING"));
    const QString same = QStringLiteral("RUNNING");
    for (auto _ : state) {
        benchmark::DoNotOptimize(value.set(same));
    }
}
BENCHMARK(BM_ObservableSetEqual);

// Three writes and the one coalesced refresh they cause.
static void BM_CoalescedRefreshTurn(benchmark::State& state) {
    // QCoreApplication keeps references to argc and argv, so both must outlive app.
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QObject view;
    Observable<int> a(0), b(0), c(0);
    int refreshes = 0;
    bindRefresh(&view, {&a, &b, &c}, [&refreshes] { ++refreshes; });
    int i = 0;
    for (auto _ : state) {
        ++i;
        a.set(i);
        b.set(i);
        c.set(i);
        // Running the loop inside the timed pass charges the refresh to the three writes that
        // caused it.
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(refreshes);
}
BENCHMARK(BM_CoalescedRefreshTurn);

BENCHMARK_MAIN();
