#include "app/shared/detach.h"

#include "app/shared/console.h"
#include "app/shared/grpc_error.h"

#include <algorithm>
#include <utility>

namespace {
int g_runningEverywhere = 0;  // GUI thread only, like every task
TaskScope* g_currentScope = nullptr;
}  // namespace

TaskScope::TaskScope() = default;

TaskScope::~TaskScope() {
    end();
}

TaskScope* TaskScope::current() {
    return g_currentScope;
}

TaskScope* TaskScope::makeCurrent(TaskScope* scope) {
    return std::exchange(g_currentScope, scope);
}

int TaskScope::runningEverywhere() {
    return g_runningEverywhere;
}

void TaskScope::adopt(std::weak_ptr<void> alive, std::function<void()> cancel) {
    if (ended_) {
        cancel();  // begun by a task of an owner that is gone: it ends at once
        return;
    }
    // What ended on its own leaves; the list stays as long as what is still open.
    if (held_.size() >= pruneAt_) {
        std::erase_if(held_, [](const Adopted& a) { return a.alive.expired(); });
        pruneAt_ = std::max<size_t>(16, held_.size() * 2);
    }
    held_.push_back({std::move(alive), std::move(cancel)});
}

void TaskScope::end() {
    ended_ = true;
    // A cancel only asks gRPC, and a pause ends on the next turn: either end reaches its task
    // later, on the event loop, never inside this call.
    for (const Adopted& held : std::exchange(held_, {})) {
        held.cancel();
    }
}

QString describeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const GrpcError& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

namespace detach_detail {
RunningMark::RunningMark(std::shared_ptr<TaskScope::Counter> counter)
    : counter_(std::move(counter)) {
    ++g_runningEverywhere;
    if (counter_) {
        ++counter_->running;
    }
}

RunningMark::~RunningMark() {
    --g_runningEverywhere;
    if (counter_) {
        --counter_->running;
    }
}

void reportEscaped(const QString& what, const std::exception_ptr& error) {
    console::printLine(QStringLiteral("Unhandled error in ") + what + QStringLiteral(": ") +
                       describeError(error));
}
}  // namespace detach_detail

void runGuarded(const QString& what, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        detach_detail::reportEscaped(what, std::current_exception());
    }
}
