#pragma once

#include <cstdio>
#include <ctime>

#include <sys/resource.h>

// The line of a start-up benchmark mark: the moment (CLOCK_REALTIME) and the CPU the process
// has used so far. Header only: the bare yardstick of the benchmark prints it too.
namespace bench_marks {

inline void printMark(const char* name) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::fprintf(stderr, "zent-bench %s wall_ns=%lld cpu_ms=%.1f\n", name,
                 static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, cpuMs);
    std::fflush(stderr);
}

}  // namespace bench_marks
