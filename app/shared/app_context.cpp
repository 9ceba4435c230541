#include "app/shared/app_context.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {
AppContext* g_current = nullptr;
}

AppContext::AppContext(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), previous_(g_current) {
    g_current = this;
    TaskScope::makeCurrent(&tasks_);
    Clock::makeCurrent(clock_.get());
}

AppContext::~AppContext() {
    registry_.clear();
    tasks_.end();  // the owners are gone: their watches' streams end
    g_current = previous_;
    TaskScope::makeCurrent(previous_ != nullptr ? &previous_->tasks_ : nullptr);
    Clock::makeCurrent(previous_ != nullptr ? previous_->clock_.get() : nullptr);
}

void AppContext::setClock(std::unique_ptr<Clock> clock) {
    clock_ = std::move(clock);
    if (g_current == this) {
        Clock::makeCurrent(clock_.get());
    }
}

AppContext& AppContext::current() {
    if (g_current == nullptr) {
        throw std::logic_error("no application context");
    }
    return *g_current;
}

bool AppContext::exists() {
    return g_current != nullptr;
}

QCoro::Task<> appPause(std::chrono::milliseconds ms) {
    if (!AppContext::exists()) {
        // The application's context lives until the process exits: a pause begun without one
        // is that of a task whose context has ended, and it ends as that context's pauses do.
        co_await QCoro::sleepFor(0ms);
        co_return;
    }
    co_await appClock().pause(ms);
}

void appSingleShot(std::chrono::milliseconds ms, QObject* context, std::function<void()> fn) {
    if (!AppContext::exists()) {
        QTimer::singleShot(ms, context, std::move(fn));
        return;
    }
    appClock().singleShot(ms, context, std::move(fn));
}
