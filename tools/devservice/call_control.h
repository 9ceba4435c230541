#pragma once

// What a test may do to the calls of the service: every request is recorded, a failure can be
// injected for the next calls of a method, and the calls of a method can be held unanswered
// until released. The service asks it about every call; thread-safe.

#include <google/protobuf/message.h>
#include <grpcpp/support/status.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devservice {

class CallControl {
public:
    // Runs a call's answer; with a status the call fails with it instead.
    using Answer = std::function<void(const std::optional<grpc::Status>& instead)>;

    struct Record {
        std::string method;
        QByteArray request;  // the request message's wire form
    };

    // The service's way in: records the request, then answers now, later (held) or with an
    // injected failure. While not accepting, every call fails UNAVAILABLE.
    void submit(const std::string& method, const google::protobuf::Message& request, Answer answer);

    std::vector<Record> records() const;
    void clearRecords();

    void failNext(const std::string& method, const grpc::Status& status, int times);
    void clearFailures();

    void hold(const std::string& method);
    void release(const std::string& method);

    void setQuiet(const std::string& method, bool quiet);
    bool isQuiet(const std::string& method) const;

    // Calls one line per call (method and outcome, never the request) when set.
    void setLog(std::function<void(const std::string& line)> log);

    // A stopping server stops accepting and fails what is held; a starting one accepts again.
    void setAccepting(bool accepting);

private:
    struct Failure {
        grpc::Status status;
        int times;  // -1: until cleared
    };
    struct Held {
        std::string method;
        Answer answer;
    };

    mutable std::mutex mutex_;
    std::vector<Record> records_;
    std::map<std::string, Failure> failures_;
    std::set<std::string> holding_;
    std::set<std::string> quiet_;
    std::vector<Held> held_;
    std::function<void(const std::string&)> log_;
    bool accepting_ = true;
};

}  // namespace devservice
