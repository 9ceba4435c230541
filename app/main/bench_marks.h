#pragma once

class QObject;

// Two moments of the start-up that the start-up benchmark (bench/startup.sh) times; off unless
// ZENT_BENCH_MARKS is set. "first-frame": the first paint of the window; "home-data": a paint of
// the home page once it holds the service's tunnel status, user and node configuration
// (app/main/home_data_mark.h, in the application body). Each is printed once to standard error
// as "zent-bench <mark> wall_ns=<CLOCK_REALTIME ns> cpu_ms=<CPU of the process so far>"; when the
// setting names the mark, the process ends right there.
namespace bench_marks {

// Installs the first paint's mark when any mark is asked for.
void installIfAsked();

// Whether the setting asks for the marks.
bool asked();

// Prints the mark; ends the process when the setting names it.
void mark(const char* name);

// Calls paint(watched) for every paint event of the application until it answers true; the
// watch is gone then. Nothing when no application object exists.
void watchPaints(bool (*paint)(QObject* watched));

}  // namespace bench_marks
