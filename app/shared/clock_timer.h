#pragma once

#include <QObject>

#include <chrono>

// A repeating timer of the app's own timing (a countdown's seconds, a pulse) on the current
// context's clock, ticking as a QTimer does: every interval after start(), keeping its cadence;
// ticks a late event loop missed are skipped, not made up. Each tick is a single shot of the
// clock (appSingleShot), so a test's driving clock runs it too.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(std::chrono::milliseconds interval, QObject* parent = nullptr);

    // Starts, or starts again: the first tick one interval from now.
    void start();
    void stop();
    bool isActive() const { return shot_ != nullptr; }
    std::chrono::milliseconds interval() const { return interval_; }

signals:
    void timeout();

private:
    void arm(qint64 dueMs);

    std::chrono::milliseconds interval_;
    QObject* shot_ = nullptr;  // the context of the waiting tick: deleting it cancels the tick
};
