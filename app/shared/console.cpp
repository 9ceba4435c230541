/*
 * Sends lines to one process-wide sink, or to standard output while that sink is empty.
 */
#include "app/shared/console.h"

#include <cstdio>

namespace console {
namespace {
Sink& currentSink() {
    static Sink sink;
    return sink;
}
}  // namespace

void printLine(const QString& line) {
    if (const Sink& sink = currentSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe or file is block-buffered; the flush makes each line appear at once.
    std::fflush(stdout);
}

Sink setSink(Sink sink) {
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace console
