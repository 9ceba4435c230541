/*
 * Builds a repeating tick from single shots, each arming the next from its own due time.
 */
#include "app/shared/clock_timer.h"

#include "app/shared/app_context.h"

#include <algorithm>

namespace {
qint64 nowMs() {
    return AppContext::exists() ? appClock().monotonicMs() : SystemClock().monotonicMs();
}
}  // namespace

ClockTimer::ClockTimer(std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), interval_(interval) {}

void ClockTimer::start() {
    stop();
    shot_ = new QObject(this);
    arm(nowMs() + interval_.count());
}

void ClockTimer::stop() {
    delete shot_;
    shot_ = nullptr;
}

void ClockTimer::arm(qint64 dueMs) {
    const qint64 wait = std::max<qint64>(0, dueMs - nowMs());
    appSingleShot(std::chrono::milliseconds(wait), shot_, [this, dueMs] {
        qint64 next = dueMs + interval_.count();
        const qint64 now = nowMs();
        // With interval 1000 and a tick due at 5000, running at 5300 keeps 6000; running at 7200
        // gives 8200.
        if (next <= now) {
            next = now + interval_.count();
        }
        // Armed before the signal, so a slot calling stop() cancels this tick too.
        arm(next);
        emit timeout();
    });
}
