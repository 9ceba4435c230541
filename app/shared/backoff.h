#pragma once

#include <algorithm>
#include <chrono>

// The pause before the next attempt of a retry loop: the first pause while attempts succeed, and
// twice the previous one after each failure in a row, up to a ceiling, so a service that stays
// away is not asked fifty times a second.
class Backoff {
public:
    Backoff(std::chrono::milliseconds first, std::chrono::milliseconds ceiling)
        : first_(first), ceiling_(ceiling), next_(first) {}

    // The pause after a failed attempt; the one after it is longer.
    std::chrono::milliseconds failed() {
        const std::chrono::milliseconds pause = next_;
        next_ = std::min(ceiling_, next_ * 2);
        return pause;
    }
    // An attempt succeeded: the next failure pauses the first pause again.
    void succeeded() { next_ = first_; }
    std::chrono::milliseconds peek() const { return next_; }

private:
    std::chrono::milliseconds first_;
    std::chrono::milliseconds ceiling_;
    std::chrono::milliseconds next_;
};
