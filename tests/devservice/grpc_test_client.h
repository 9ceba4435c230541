#pragma once

// The raw generated stub over a real TLS channel, built from the PKCS#12 bundles the service
// hands to its clients, and a reader that collects a server stream on a thread of its own.

#include "vuraze/services/app-local/api.grpc.pb.h"

#include <QString>

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace test_client {

using Stub = vuraze::services::app_local::Api::Stub;

struct Connection {
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<Stub> stub;
};

// A channel to 127.0.0.1:port for the server name "localhost", trusting the root bundle of
// ZENT_ROOT_P12 and, with a client certificate, presenting the bundle of ZENT_CLIENT_P12.
Connection connectTo(int port, bool withClientCertificate = true);

// A context whose call gives up after a few seconds, so a fault never hangs the suite.
std::unique_ptr<grpc::ClientContext> context(int timeoutMs = 5000);

template <class T>
class StreamReader {
public:
    using Open =
        std::function<std::unique_ptr<grpc::ClientReader<T>>(grpc::ClientContext* context)>;

    explicit StreamReader(Open open) {
        context_.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(20));
        thread_ = std::thread([this, open = std::move(open)] {
            std::unique_ptr<grpc::ClientReader<T>> reader = open(&context_);
            T item;
            while (reader->Read(&item)) {
                std::lock_guard lock(mutex_);
                items_.push_back(item);
            }
            grpc::Status status = reader->Finish();
            std::lock_guard lock(mutex_);
            status_ = status;
            done_ = true;
        });
    }
    ~StreamReader() {
        context_.TryCancel();
        thread_.join();
    }

    std::vector<T> items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    size_t count() const { return items().size(); }
    bool done() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    grpc::Status status() const {
        std::lock_guard lock(mutex_);
        return status_;
    }

private:
    grpc::ClientContext context_;
    mutable std::mutex mutex_;
    std::vector<T> items_;
    grpc::Status status_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace test_client
