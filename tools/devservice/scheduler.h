#pragma once

// Runs delayed steps of the simulation (a tunnel coming up, an order being paid) on one thread of
// its own, so that they happen whether or not anybody runs an event loop.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace devservice {

class Scheduler {
public:
    Scheduler();
    ~Scheduler();  // stop()

    // Drops what has not run yet and waits for the step under way; later steps are refused.
    void stop();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void after(int delayMs, std::function<void()> task);

private:
    using Clock = std::chrono::steady_clock;
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<std::pair<Clock::time_point, uint64_t>, std::function<void()>> tasks_;
    uint64_t sequence_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace devservice
