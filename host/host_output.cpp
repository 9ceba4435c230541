/*
 * Sends each line to C stdio as one UTF-8 buffer, which may wait there until flush().
 */
#include "host/host_output.h"

#include <cstdio>

namespace host {
namespace {
// Written by byte count, so a NUL inside the line does not cut it short.
void writeLine(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}
}  // namespace

void StdStreams::out(const QString& line) {
    writeLine(stdout, line);
}

void StdStreams::err(const QString& line) {
    writeLine(stderr, line);
}

void StdStreams::flush() {
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace host
