#pragma once

#include <QString>

#include <functional>

// The debug console: every line the app prints goes through here, so tests can read it.
namespace console {

using Sink = std::function<void(const QString& line)>;

// Prints one line (a line end is added) to standard output, or to the installed sink.
void printLine(const QString& line);

// Replaces the sink; answers the previous one. An empty sink restores standard output.
Sink setSink(Sink sink);

}  // namespace console
