#pragma once

#include <QDateTime>
#include <QtGlobal>

// The one source of time: wall time for what the service compares (Unix seconds and
// milliseconds) and a monotonic count for throttles and caches, which a clock stepped back must
// not disturb. Tests install a clock they drive by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 wallMs() const = 0;
    virtual qint64 monotonicMs() const = 0;

    qint64 wallSeconds() const { return wallMs() / 1000; }
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(wallMs()); }
};

class SystemClock final : public Clock {
public:
    qint64 wallMs() const override;
    qint64 monotonicMs() const override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 wallMs = 1'700'000'000'000, qint64 monotonicMs = 1'000'000)
        : wall_(wallMs), mono_(monotonicMs) {}

    qint64 wallMs() const override { return wall_; }
    qint64 monotonicMs() const override { return mono_; }

    void advance(qint64 ms) {
        wall_ += ms;
        mono_ += ms;
    }
    void setWallMs(qint64 ms) { wall_ = ms; }  // steps the wall clock only

private:
    qint64 wall_;
    qint64 mono_;
};
