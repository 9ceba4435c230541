#include "app/shared/app_context.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

namespace {
AppContext* g_current = nullptr;
}

AppContext::AppContext(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)), previous_(g_current) {
    g_current = this;
}

AppContext::~AppContext() {
    registry_.clear();
    tasks_.end();  // the owners are gone: their watches' streams end
    g_current = previous_;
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
        co_await QCoro::sleepFor(ms);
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
