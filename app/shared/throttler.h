#pragma once

#include <QtGlobal>

#include <optional>

// Lets an operation start again only after it has ended and more than intervalMs have passed
// since its last allowed start. Times come from the app's monotonic clock, so a wall clock
// stepped back or forth neither blocks the operation nor lets it run twice.
class Throttler {
public:
    explicit Throttler(int intervalMs) : intervalMs(intervalMs) {}

    const int intervalMs;

    // Allows a start and records it, or refuses: while the last allowed start has not recorded
    // its end, and until more than intervalMs have passed since that start.
    bool canStart();
    // The operation that was allowed to start has ended.
    void recordEnd();

    // True between an allowed start and its recordEnd.
    bool running() const;
    std::optional<qint64> lastStart() const { return lastStart_; }
    std::optional<qint64> lastEnd() const { return lastEnd_; }

private:
    std::optional<qint64> lastStart_;  // none: never started
    std::optional<qint64> lastEnd_;
};
