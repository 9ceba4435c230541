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

void Clock::singleShot(std::chrono::milliseconds ms, QObject* context, std::function<void()> fn) {
    QTimer::singleShot(ms, context, std::move(fn));
}

struct ManualClock::PauseAwaiter {
    ManualClock* clock;
    qint64 dueMs;
    bool await_ready() const noexcept { return clock->mono_ >= dueMs; }
    void await_suspend(std::coroutine_handle<> handle) {
        clock->waiting_.push_back({dueMs, handle, nullptr, nullptr});
    }
    void await_resume() const noexcept {}
};

ManualClock::~ManualClock() {
    for (const Waiting& w : waiting_) {
        if (w.resume) {
            resumeLater(w.resume);
        }
    }
}

void ManualClock::advance(qint64 ms) {
    wall_ += ms;
    mono_ += ms;
    // Due pauses end, and due timers fire, in the order of their ends, each on an event-loop turn
    // as a timer would.
    std::stable_sort(waiting_.begin(), waiting_.end(),
                     [](const Waiting& a, const Waiting& b) { return a.dueMs < b.dueMs; });
    const auto firstLater = std::find_if(waiting_.begin(), waiting_.end(),
                                         [this](const Waiting& w) { return w.dueMs > mono_; });
    for (auto it = waiting_.begin(); it != firstLater; ++it) {
        if (it->resume) {
            resumeLater(it->resume);
        } else if (it->context) {
            QTimer::singleShot(0, it->context.data(), std::move(it->fire));
        }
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

void ManualClock::singleShot(std::chrono::milliseconds ms, QObject* context,
                             std::function<void()> fn) {
    Q_ASSERT(context != nullptr);
    if (!drivePauses_ || ms.count() <= 0) {
        Clock::singleShot(ms, context, std::move(fn));
        return;
    }
    // A timer whose context goes first stays in the list until its end passes, and is dropped
    // then; the context's QPointer tells.
    waiting_.push_back({mono_ + ms.count(), nullptr, context, std::move(fn)});
}

int ManualClock::pausesWaiting() const {
    return int(std::count_if(waiting_.begin(), waiting_.end(),
                             [](const Waiting& w) { return bool(w.resume); }));
}

std::vector<qint64> ManualClock::pauseEnds() const {
    std::vector<qint64> ends;
    for (const Waiting& w : waiting_) {
        if (w.resume) {
            ends.push_back(w.dueMs);
        }
    }
    std::sort(ends.begin(), ends.end());
    return ends;
}

int ManualClock::timersWaiting() const {
    return int(std::count_if(waiting_.begin(), waiting_.end(),
                             [](const Waiting& w) { return !w.resume && w.context; }));
}

std::optional<qint64> ManualClock::nextDueMs() const {
    std::optional<qint64> first;
    for (const Waiting& w : waiting_) {
        if ((w.resume || w.context) && (!first || w.dueMs < *first)) {
            first = w.dueMs;
        }
    }
    return first;
}

void ManualClock::resumeLater(std::coroutine_handle<> handle) {
    QTimer::singleShot(0, [handle] { handle.resume(); });
}
