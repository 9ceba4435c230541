#include "app/shared/clock.h"

#include <QDateTime>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>

qint64 SystemClock::wallMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::monotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QCoro::Task<> Clock::pause(std::chrono::milliseconds ms) {
    co_await QCoro::sleepFor(ms);
}

struct ManualClock::PauseAwaiter {
    ManualClock* clock;
    qint64 dueMs;
    bool await_ready() const noexcept { return clock->mono_ >= dueMs; }
    void await_suspend(std::coroutine_handle<> handle) {
        clock->waiting_.push_back({dueMs, handle});
    }
    void await_resume() const noexcept {}
};

ManualClock::~ManualClock() {
    for (const Waiting& w : waiting_) {
        resumeLater(w.resume);
    }
}

void ManualClock::advance(qint64 ms) {
    wall_ += ms;
    mono_ += ms;
    // Due pauses end in the order of their ends, each on an event-loop turn as a timer would.
    std::stable_sort(waiting_.begin(), waiting_.end(),
                     [](const Waiting& a, const Waiting& b) { return a.dueMs < b.dueMs; });
    const auto firstLater = std::find_if(waiting_.begin(), waiting_.end(),
                                         [this](const Waiting& w) { return w.dueMs > mono_; });
    for (auto it = waiting_.begin(); it != firstLater; ++it) {
        resumeLater(it->resume);
    }
    waiting_.erase(waiting_.begin(), firstLater);
}

QCoro::Task<> ManualClock::pause(std::chrono::milliseconds ms) {
    if (!drivePauses_) {
        co_await QCoro::sleepFor(ms);
        co_return;
    }
    // Nothing of the clock is used after the pause: the clock may be gone by then.
    co_await PauseAwaiter{this, mono_ + ms.count()};
}

void ManualClock::resumeLater(std::coroutine_handle<> handle) {
    QTimer::singleShot(0, [handle] { handle.resume(); });
}
