#pragma once

// Measures the benchmarks of the client share: the calling thread's CPU time, the process's
// resident memory (all of it, and its own), and a run of the event loop for a while.

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <time.h>

namespace bench_measures {

inline qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// The process's own resident memory (heap, stacks, written data): what the resident size holds
// less the pages of files (libraries, fonts), which a first showing maps once and which the
// system shares and may drop.
inline qint64 anonymousResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:")) {
            return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

inline void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace bench_measures
