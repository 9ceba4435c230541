#pragma once

// The open server streams of the service, by method name, and the reactor that carries one of
// them. Messages can be pushed from any thread; each stream writes them one after the other.

#include <google/protobuf/message.h>
#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devservice {

class StreamHub : public std::enable_shared_from_this<StreamHub> {
public:
    // One open server stream, whatever its message type.
    class Stream {
    public:
        virtual ~Stream() = default;
        const std::string& method() const { return method_; }
        uint64_t id() const { return id_; }
        // Queues a message (a copy); ignored when its type is not the stream's or the stream
        // is finishing.
        virtual void send(const google::protobuf::Message& message) = 0;
        // Ends the stream once what is queued has been written.
        virtual void finish(const grpc::Status& status) = 0;
        // Neither finishing nor done.
        virtual bool isOpen() const = 0;

    protected:
        explicit Stream(std::string method) : method_(std::move(method)) {}

    private:
        friend class StreamHub;
        std::string method_;
        uint64_t id_ = 0;
    };

    uint64_t add(const std::shared_ptr<Stream>& stream);
    void remove(uint64_t id);

    int count(const std::string& method) const;
    void push(const std::string& method, const google::protobuf::Message& message) const;
    void pushTo(uint64_t id, const google::protobuf::Message& message) const;
    void finish(const std::string& method, const grpc::Status& status) const;
    void finishOne(uint64_t id, const grpc::Status& status) const;
    void finishAll(const grpc::Status& status) const;

private:
    std::vector<std::shared_ptr<Stream>> matching(const std::string* method) const;
    std::shared_ptr<Stream> find(uint64_t id) const;

    mutable std::mutex mutex_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::shared_ptr<Stream>> streams_;
};

// The reactor of one server stream of message type T. It keeps itself alive until gRPC is done
// with it and then leaves the hub. Never calls into gRPC while holding its own lock: gRPC may
// run the reactions inline.
template <class T>
class StreamReactor final : public grpc::ServerWriteReactor<T>, public StreamHub::Stream {
public:
    static std::shared_ptr<StreamReactor> create(std::string method,
                                                 std::shared_ptr<StreamHub> hub) {
        std::shared_ptr<StreamReactor> reactor(new StreamReactor(std::move(method), hub));
        reactor->self_ = reactor;
        return reactor;
    }

    void send(const google::protobuf::Message& message) override {
        if (message.GetDescriptor() != T::descriptor()) {
            return;
        }
        const T* next = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (done_ || finishCalled_ || pendingFinish_) {
                return;
            }
            queue_.emplace_back();
            queue_.back().CopyFrom(message);
            if (!writing_) {
                writing_ = true;
                next = &queue_.front();
            }
        }
        if (next) {
            this->StartWrite(next);
        }
    }

    void finish(const grpc::Status& status) override {
        {
            std::lock_guard lock(mutex_);
            if (done_ || finishCalled_ || pendingFinish_) {
                return;
            }
            if (writing_) {
                pendingFinish_ = status;
                return;
            }
            finishCalled_ = true;
        }
        this->Finish(status);
    }

    bool isOpen() const override {
        std::lock_guard lock(mutex_);
        return !done_ && !finishCalled_ && !pendingFinish_;
    }

    void OnWriteDone(bool ok) override {
        const T* next = nullptr;
        std::optional<grpc::Status> finishWith;
        {
            std::lock_guard lock(mutex_);
            queue_.pop_front();
            if (!ok) {
                // The client is gone; nothing more can be written.
                writing_ = false;
                if (!finishCalled_) {
                    finishCalled_ = true;
                    finishWith = grpc::Status::CANCELLED;
                }
            } else if (!queue_.empty()) {
                next = &queue_.front();
            } else {
                writing_ = false;
                if (pendingFinish_ && !finishCalled_) {
                    finishCalled_ = true;
                    finishWith = pendingFinish_;
                }
            }
        }
        if (next) {
            this->StartWrite(next);
        } else if (finishWith) {
            this->Finish(*finishWith);
        }
    }

    void OnCancel() override {
        bool finishNow = false;
        {
            std::lock_guard lock(mutex_);
            if (!finishCalled_ && !writing_) {
                finishCalled_ = true;
                finishNow = true;
            } else if (!finishCalled_) {
                // The write in flight fails and OnWriteDone finishes.
                pendingFinish_ = grpc::Status::CANCELLED;
            }
        }
        if (finishNow) {
            this->Finish(grpc::Status::CANCELLED);
        }
    }

    void OnDone() override {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        if (auto hub = hub_.lock()) {
            hub->remove(id());
        }
        auto keep = std::move(self_);  // may delete this when it goes out of scope
    }

private:
    StreamReactor(std::string method, const std::shared_ptr<StreamHub>& hub)
        : Stream(std::move(method)), hub_(hub) {}

    std::weak_ptr<StreamHub> hub_;
    std::shared_ptr<StreamReactor> self_;
    mutable std::mutex mutex_;
    std::deque<T> queue_;  // front() is being written while writing_
    bool writing_ = false;
    bool finishCalled_ = false;
    bool done_ = false;
    std::optional<grpc::Status> pendingFinish_;
};

}  // namespace devservice
