/*
 * Decides the fate of each submitted call under one mutex: it is recorded, matched against
 * failures and holds, then either stored or answered. Answers and the log callback run only after
 * the mutex is released, so they may call back into this object.
 */
#include "tools/devservice/call_control.h"

namespace devservice {

void CallControl::submit(const std::string& method, const google::protobuf::Message& request,
                         Answer answer) {
    std::optional<grpc::Status> instead;
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(mutex_);
        // A copy is taken so that the callback can run unlocked even if setLog() replaces it
        // meanwhile.
        log = log_;
        const std::string bytes = request.SerializeAsString();
        // The explicit size keeps zero bytes, which are legal in the wire form.
        records_.push_back({method, QByteArray(bytes.data(), qsizetype(bytes.size()))});
        if (!accepting_) {
            instead = grpc::Status(grpc::StatusCode::UNAVAILABLE, "service stopping");
        } else if (auto it = failures_.find(method); it != failures_.end()) {
            instead = it->second.status;
            // With times 2 the first call leaves 1 and the second reaches 0 and erases the entry;
            // -1 is never counted down.
            if (it->second.times > 0 && --it->second.times == 0) {
                failures_.erase(it);
            }
        }
        // The failure was already chosen and counted above, so a held call keeps it even if
        // failures are cleared before its release.
        if (accepting_ && holding_.count(method)) {
            held_.push_back({method, [answer = std::move(answer),
                                      instead](const std::optional<grpc::Status>& flushed) {
                                 // Stopping passes a status, which wins; release() passes none, so
                                 // the failure chosen on arrival applies.
                                 answer(flushed ? flushed : instead);
                             }});
            return;
        }
    }
    if (log) {
        log(method + (instead
                          ? " -> failed (code " + std::to_string(int(instead->error_code())) + ")"
                          : ""));
    }
    // A stream's answer calls isQuiet(), which takes the same non-recursive mutex and would
    // deadlock under the lock.
    answer(instead);
}

std::vector<CallControl::Record> CallControl::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void CallControl::clearRecords() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

void CallControl::failNext(const std::string& method, const grpc::Status& status, int times) {
    std::lock_guard lock(mutex_);
    if (times == 0) {
        failures_.erase(method);
        return;
    }
    failures_[method] = Failure{status, times < 0 ? -1 : times};
}

void CallControl::clearFailures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

void CallControl::hold(const std::string& method) {
    std::lock_guard lock(mutex_);
    holding_.insert(method);
}

void CallControl::release(const std::string& method) {
    std::vector<Held> released;
    {
        std::lock_guard lock(mutex_);
        // Ending the hold and collecting its calls under one lock leaves no gap in which a new
        // call could be stored and missed.
        holding_.erase(method);
        for (auto it = held_.begin(); it != held_.end();) {
            if (it->method == method) {
                released.push_back(std::move(*it));
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Held& call : released) {
        call.answer(std::nullopt);
    }
}

void CallControl::setQuiet(const std::string& method, bool quiet) {
    std::lock_guard lock(mutex_);
    if (quiet) {
        quiet_.insert(method);
    } else {
        quiet_.erase(method);
    }
}

bool CallControl::isQuiet(const std::string& method) const {
    std::lock_guard lock(mutex_);
    return quiet_.count(method) > 0;
}

void CallControl::setLog(std::function<void(const std::string& line)> log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

void CallControl::setAccepting(bool accepting) {
    std::vector<Held> flushed;
    {
        std::lock_guard lock(mutex_);
        accepting_ = accepting;
        if (!accepting) {
            // Only the stored calls go; holding_ is kept, so a method still on hold is held again
            // after a restart.
            flushed.swap(held_);
        }
    }
    for (Held& call : flushed) {
        call.answer(grpc::Status(grpc::StatusCode::UNAVAILABLE, "service stopping"));
    }
}

}  // namespace devservice
