#pragma once

// Two moments of the start-up that the start-up benchmark (bench/startup.sh) times; off unless
// ZENT_BENCH_MARKS is set. "first-frame": the first paint of the window; "home-data": a paint of
// the home page once it holds the service's tunnel status, user and node configuration. Each is
// printed once to standard error as "zent-bench <mark> wall_ns=<CLOCK_REALTIME ns> cpu_ms=<CPU
// of the process so far>"; when the setting names the mark, the process ends right there.
namespace bench_marks {

void installIfAsked();

}  // namespace bench_marks
