/*
 * Runs delayed tasks one after another on a private thread: after() files each under its due time,
 * and run() sleeps until the earliest is due.
 */
#include "tools/devservice/scheduler.h"

namespace devservice {

Scheduler::Scheduler() : thread_([this] { run(); }) {}

Scheduler::~Scheduler() {
    stop();
}

void Scheduler::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        tasks_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Scheduler::after(int delayMs, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        const auto when = Clock::now() + std::chrono::milliseconds(delayMs < 0 ? 0 : delayMs);
        // The sequence number keeps tasks with the same due time in the order they were added.
        tasks_.emplace(std::make_pair(when, sequence_++), std::move(task));
    }
    wake_.notify_all();
}

void Scheduler::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (tasks_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = tasks_.begin();
        // A copy: the task (and its time) may be dropped while this thread waits.
        const Clock::time_point due = first->first.first;
        if (due > Clock::now()) {
            // Looks again after waking, since an earlier task may have been added or stop()
            // called.
            wake_.wait_until(lock, due);
            continue;
        }
        std::function<void()> task = std::move(first->second);
        tasks_.erase(first);
        // Unlocked while the task runs, so that it can call after() itself.
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace devservice
