#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

// What a task started with detach() belongs to: the application context that was current when it
// started (each test makes its own). Tasks of the loop cannot be torn down from outside while
// they wait (a frame that awaits another task would be resumed after it is gone), so a scope ends
// its tasks the way their consumers would: when it ends, it cancels every server stream opened
// while it was current and ends every pause begun under it. The endless watches then see their
// stream or pause end, find their owner gone and leave their loops, and their frames are freed;
// nothing of them outlives the owner for longer than one event-loop turn and a stream's end.
class TaskScope {
public:
    TaskScope();
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // The scope of the current application context; none while no context exists.
    static TaskScope* current();
    // Makes scope the current one (none: no scope) and answers the one it replaces. The
    // application context calls it as it becomes current and as it ends.
    static TaskScope* makeCurrent(TaskScope* scope);

    // A stream call opened while this scope is current: cancelled when the scope ends, unless it
    // is over by then. Call is anything with cancel().
    template <class Call>
    void adoptCall(const std::shared_ptr<Call>& call) {
        adoptEnding(call, [](Call& open) { open.cancel(); });
    }

    // A pause under way in a task of this scope (the clocks' pause()): its owner is gone once the
    // scope ends, so the pause ends then, on the next event-loop turn, instead of running out.
    // Pause is anything with endNow(); a pause begun after the end ends at once.
    template <class Pause>
    void adoptPause(const std::shared_ptr<Pause>& pause) {
        adoptEnding(pause, [](Pause& open) { open.endNow(); });
    }

    // Ends what the scope still holds (streams cancelled, pauses ended); it takes no more after
    // that, and ends at once what it is given later. The destructor does it.
    void end();

    // Tasks started with detach() under this scope that have not finished.
    int running() const { return counter_->running; }
    // The same over the whole process, owned or not.
    static int runningEverywhere();

    // Shared with the scope's tasks, which may finish after the scope has ended.
    struct Counter {
        int running = 0;
    };
    std::shared_ptr<Counter> counter() const { return counter_; }

private:
    struct Adopted {
        std::weak_ptr<void> alive;
        std::function<void()> cancel;
    };
    template <class T, class End>
    void adoptEnding(const std::shared_ptr<T>& thing, End endIt) {
        std::weak_ptr<T> weak = thing;
        adopt(weak, [weak, endIt] {
            if (std::shared_ptr<T> open = weak.lock()) {
                endIt(*open);
            }
        });
    }
    void adopt(std::weak_ptr<void> alive, std::function<void()> cancel);

    std::shared_ptr<Counter> counter_ = std::make_shared<Counter>();
    std::vector<Adopted> held_;
    size_t pruneAt_ = 16;
    bool ended_ = false;
};

namespace detach_detail {
void reportEscaped(const QString& what, const std::exception_ptr& error);

// Counts a detached task as running from its start to its end, in its scope and process-wide.
class RunningMark {
public:
    explicit RunningMark(std::shared_ptr<TaskScope::Counter> counter);
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    std::shared_ptr<TaskScope::Counter> counter_;
};

template <class T>
QCoro::Task<> guard(QCoro::Task<T> task, QString what,
                    std::shared_ptr<TaskScope::Counter> counter) {
    const RunningMark mark(std::move(counter));
    try {
        co_await std::move(task);
    } catch (...) {
        reportEscaped(what, std::current_exception());
    }
}
}  // namespace detach_detail

// Starts a task that nobody awaits, in the scope of the current application context (see
// TaskScope). Whatever escapes it is printed as one line and goes no further: nothing ever
// reaches the event loop.
template <class T>
void detach(QCoro::Task<T> task, const QString& what) {
    TaskScope* scope = TaskScope::current();
    detach_detail::guard(std::move(task), what, scope ? scope->counter() : nullptr);
}

// Runs a synchronous handler (a slot, an event handler) the same way: whatever it throws is
// printed as one line and never reaches the event loop.
void runGuarded(const QString& what, const std::function<void()>& handler);

// The console line for an error that escaped a task nobody awaited.
QString describeError(const std::exception_ptr& error);
