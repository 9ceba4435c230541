#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

    // A pause of the app's own timing (a retry, a resubscription): real time, unless a test's
    // clock drives it. It belongs to the task scope of the current context: when that scope ends
    // (its owners are gone), a pause still under way ends on the next event-loop turn.
    virtual QCoro::Task<> pause(std::chrono::milliseconds ms);
    // A timer of the app's own timing (a delayed card, a countdown's second): fn runs once on the
    // event loop, ms from now, unless context is destroyed first. Real time, unless a test's
    // clock drives it.
    virtual void singleShot(std::chrono::milliseconds ms, QObject* context,
                            std::function<void()> fn);

    // The clock of the current application context; none while no context exists. The context
    // installs its clock with makeCurrent as it becomes current, changes its clock and ends.
    static Clock* current();
    static Clock* makeCurrent(Clock* clock);
};

// Real time, whatever the clock: for a wait that is no timing of the app's own (a screen's short
// poll for what the service pushes). Like every pause it belongs to the task scope of the current
// context and ends on the next event-loop turn once that scope has ended.
QCoro::Task<> realPause(std::chrono::milliseconds ms);

class SystemClock final : public Clock {
public:
    qint64 wallMs() const override;
    qint64 monotonicMs() const override;
};

// A clock that moves only when told to. Its pauses and timers take real time until drivePauses()
// is called; from then on a pause ends, and a timer fires, on the first event-loop turn after
// advance() has moved the clock to its end, so a test runs a retry of seconds in no time. Pauses
// still waiting when the clock goes, or when their scope ends, end on the next turn, as if their
// time had run out; timers still waiting never fire (the test's time is over).
class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 wallMs = 1'700'000'000'000, qint64 monotonicMs = 1'000'000)
        : wall_(wallMs), mono_(monotonicMs) {}
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    qint64 wallMs() const override { return wall_; }
    qint64 monotonicMs() const override { return mono_; }

    void advance(qint64 ms);
    void setWallMs(qint64 ms) { wall_ = ms; }  // steps the wall clock only

    void drivePauses(bool on = true) { drivePauses_ = on; }
    QCoro::Task<> pause(std::chrono::milliseconds ms) override;
    void singleShot(std::chrono::milliseconds ms, QObject* context,
                    std::function<void()> fn) override;
    // Pauses waiting for the clock to move.
    int pausesWaiting() const;
    // Where those pauses end (on the monotonic count), earliest first.
    std::vector<qint64> pauseEnds() const;
    // Timers waiting for the clock to move (those whose context is gone are not counted).
    int timersWaiting() const;
    // The monotonic time at which the first waiting pause or timer ends; none when none waits.
    std::optional<qint64> nextDueMs() const;

private:
    // A pause under way, shared with its task's scope: it ends once, whichever ends it first.
    struct Pause {
        std::coroutine_handle<> resume;
        bool ended = false;
        void endNow();  // resumes its task on the next event-loop turn
    };
    // A pause or a timer (context and fire), in the order they came.
    struct Waiting {
        qint64 dueMs;
        std::shared_ptr<Pause> pause;
        QPointer<QObject> context;
        std::function<void()> fire;
    };
    struct PauseAwaiter;

    qint64 wall_;
    qint64 mono_;
    bool drivePauses_ = false;
    std::vector<Waiting> waiting_;
};
