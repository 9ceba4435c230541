#pragma once

// The machinery under ApiClient: a call is started on the GUI thread with gRPC's asynchronous
// API on the client's own completion queue (call_queue); its completions arrive on that queue's
// thread, are decoded and normalised there, and are handed to the waiting coroutine on the GUI
// thread through gui_relay.
//
// Nothing of a call is ever destroyed off the GUI thread: a call object holds its ClientContext,
// which holds the channel. So the completing thread never keeps a reference past its hand-over:
// the reference it holds travels with the completion to the GUI thread, and the last owner is
// always there.

#include "app/pages/model/call_queue.h"
#include "app/pages/model/proto_decoding.h"
#include "app/shared/channel.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"
#include "app/shared/gui_relay.h"

#include <grpcpp/client_context.h>
#include <grpcpp/support/async_stream.h>
#include <grpcpp/support/async_unary_call.h>
#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace api_call {

using Stub = FileClientChannel::Stub;

template <class Req, class Resp>
using UnaryMethod = std::unique_ptr<grpc::ClientAsyncResponseReader<Resp>> (Stub::*)(
    grpc::ClientContext*, const Req&, grpc::CompletionQueue*);
template <class Req, class Resp>
using StreamMethod = std::unique_ptr<grpc::ClientAsyncReader<Resp>> (Stub::*)(
    grpc::ClientContext*, const Req&, grpc::CompletionQueue*);

// A test's hold on the completing thread that has just handed a completion to the GUI thread: when
// set, it runs on that thread right after each hand-over (nothing runs when it is unset). Tests use
// it to let the GUI side finish with a call before the completing thread goes on.
void setHandOverHook(void (*hook)());
void handedOver();

inline GrpcError toError(const grpc::Status& status, const FileClientChannel& channel) {
    return callError(static_cast<int>(status.error_code()),
                     QString::fromStdString(status.error_message()), channel);
}

// The GUI-side half of a call: whether there is news and who waits for it. Touched only on the
// GUI thread.
struct Waiter {
    std::coroutine_handle<> handle;

    void wake() {
        if (handle) {
            std::exchange(handle, {}).resume();
        }
    }
};

// Suspends until the call has news. A frame destroyed while it waits unregisters itself, so a
// late completion never resumes a coroutine that is gone.
template <class Call>
class NewsAwaiter {
public:
    explicit NewsAwaiter(Call* call) : call_(call) {}
    ~NewsAwaiter() {
        if (suspended_ && call_->waiter.handle == suspended_) {
            call_->waiter.handle = {};
        }
    }
    bool await_ready() const { return call_->hasNews(); }
    void await_suspend(std::coroutine_handle<> handle) {
        suspended_ = handle;
        call_->waiter.handle = handle;
    }
    void await_resume() const {}

private:
    Call* call_;
    std::coroutine_handle<> suspended_;
};

// ---- unary ----

template <class Req, class Resp>
struct UnaryCall {
    grpc::ClientContext context;
    Resp response;
    grpc::Status status;  // written on the queue's thread before the completion is relayed
    bool done = false;    // GUI thread
    Waiter waiter;        // GUI thread
    std::unique_ptr<grpc::ClientAsyncResponseReader<Resp>> reader;
    std::shared_ptr<UnaryCall> self;  // the outstanding operation's reference
    call_queue::MemberCompletion<UnaryCall> finished{this, &UnaryCall::onFinished};

    bool hasNews() const { return done; }

    // The queue's thread. The completion's reference moves on to the GUI thread (see the top of
    // this file): the coroutine may be done with the call before this function has returned.
    void onFinished(bool) {
        if (status.ok()) {
            proto_decoding::normalizeEnums(response);
        }
        gui_relay::post([call = std::move(self)] {
            call->done = true;
            call->waiter.wake();
        });
        handedOver();
    }
};

template <class Req, class Resp>
QCoro::Task<Resp> unary(std::shared_ptr<FileClientChannel> channel, UnaryMethod<Req, Resp> method,
                        Req request) {
    FileClientChannel::Stub* stub = channel->stub();
    if (stub == nullptr) {
        throw FileClientChannel::notInitializedError();
    }
    gui_relay::ensure();
    auto call = std::make_shared<UnaryCall<Req, Resp>>();
    call->reader = (stub->*method)(&call->context, request, call_queue::queue());
    call->self = call;
    call->reader->StartCall();
    call->reader->Finish(&call->response, &call->status, &call->finished);
    co_await NewsAwaiter<UnaryCall<Req, Resp>>(call.get());
    if (!call->status.ok()) {
        throw toError(call->status, *channel);
    }
    co_return std::move(call->response);
}

// ---- server streams ----

// Reads ahead of the consumer by at most this many messages; the rest waits in gRPC's own flow
// control, so a slow consumer does not make the client buffer a fast stream without bound.
inline constexpr size_t kReadAhead = 32;

// The call's state moves on the queue's thread (the completions) and on the GUI thread (take,
// cancel) under one mutex. At most one read is outstanding; once reading is over (the stream
// ended, or the consumer is gone) the status is asked for, and when it is in and no operation is
// outstanding any more the call's own reference goes to the GUI thread.
template <class Req, class Resp>
class StreamCall final {
public:
    grpc::ClientContext context;
    Waiter waiter;  // GUI thread

    struct Taken {
        std::optional<Resp> item;
        bool finished = false;
        grpc::Status status;
    };

    // Starts the call; the object keeps itself alive until its last operation has completed.
    static std::shared_ptr<StreamCall> start(FileClientChannel::Stub* stub,
                                             StreamMethod<Req, Resp> method, const Req& request) {
        auto call = std::shared_ptr<StreamCall>(new StreamCall());
        call->reader_ = (stub->*method)(&call->context, request, call_queue::queue());
        call->self_ = call;
        {
            std::lock_guard lock(call->mutex_);
            call->outstanding_ = 2;
            call->reading_ = true;
        }
        call->reader_->StartCall(&call->started_);
        call->reader_->Read(&call->incoming_, &call->read_);
        return call;
    }

    bool hasNews() {
        std::lock_guard lock(mutex_);
        return !items_.empty() || finished_;
    }

    // The next message, or the end of the call once every message has been taken.
    Taken take() {
        Taken taken;
        bool readMore = false;
        {
            std::lock_guard lock(mutex_);
            if (!items_.empty()) {
                taken.item = std::move(items_.front());
                items_.pop_front();
                if (!reading_ && !readsOver_) {
                    reading_ = readMore = true;
                    ++outstanding_;
                }
            } else if (finished_) {
                taken.finished = true;
                taken.status = status_;
            }
        }
        if (readMore) {
            reader_->Read(&incoming_, &read_);
        }
        return taken;
    }

    // The consumer is gone: ends the call. With a read outstanding, that read comes back and
    // asks for the status; otherwise nothing would, so it is asked for here.
    void cancel() {
        bool finish = false;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            if (!reading_ && !readsOver_) {
                readsOver_ = finish = true;
                ++outstanding_;
            }
        }
        context.TryCancel();
        if (finish) {
            reader_->Finish(&status_, &finished_op_);
        }
    }

private:
    StreamCall() = default;

    // The queue's thread from here on.

    void onStarted(bool) { operationDone(); }

    void onRead(bool ok) {
        if (ok) {
            proto_decoding::normalizeEnums(incoming_);
        }
        bool finish = false;
        bool readMore = false;
        bool wake = false;
        {
            // One critical section: cancel() decides from reading_ whether it asks for the status
            // itself, so whether a read goes on must be settled together with seeing cancelled_.
            std::lock_guard lock(mutex_);
            --outstanding_;
            if (!ok || cancelled_) {
                // The last read: the stream is over, or the consumer is gone and a message was
                // still on its way.
                finish = !std::exchange(readsOver_, true);
                reading_ = false;
                if (finish) {
                    ++outstanding_;
                }
            } else {
                items_.push_back(std::move(incoming_));
                readMore = items_.size() < kReadAhead;
                reading_ = readMore;
                if (readMore) {
                    ++outstanding_;
                }
                wake = !std::exchange(wakePosted_, true);
            }
        }
        if (finish) {
            reader_->Finish(&status_, &finished_op_);
            return;
        }
        if (readMore) {
            incoming_.Clear();
            reader_->Read(&incoming_, &read_);
        }
        if (wake) {
            std::shared_ptr<StreamCall> keep = self_;
            gui_relay::post([keep = std::move(keep)] { keep->wakeOnGui(); });
        }
    }

    void onFinished(bool) {
        {
            std::lock_guard lock(mutex_);
            statusIn_ = true;
        }
        operationDone();
    }

    // Once the status is in and nothing is outstanding, the call is over: its own reference goes
    // to the GUI thread, also when a wake is already on its way (see the top of this file), since
    // the consumer may be done with the call before this function has returned. Nothing of the
    // object is touched here after the post.
    void operationDone() {
        bool over = false;
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            --outstanding_;
            if (statusIn_ && outstanding_ == 0) {
                over = true;
                finished_ = true;
                wake = !std::exchange(wakePosted_, true);
            }
        }
        if (!over) {
            return;
        }
        gui_relay::post([keep = std::move(self_), wake] {
            if (wake) {
                keep->wakeOnGui();
            }
        });
        handedOver();
    }

    void wakeOnGui() {
        {
            std::lock_guard lock(mutex_);
            wakePosted_ = false;
        }
        waiter.wake();
    }

    std::unique_ptr<grpc::ClientAsyncReader<Resp>> reader_;
    std::shared_ptr<StreamCall> self_;
    Resp incoming_;        // owned by the outstanding read
    grpc::Status status_;  // written by the status operation; read once finished_ is set
    call_queue::MemberCompletion<StreamCall> started_{this, &StreamCall::onStarted};
    call_queue::MemberCompletion<StreamCall> read_{this, &StreamCall::onRead};
    call_queue::MemberCompletion<StreamCall> finished_op_{this, &StreamCall::onFinished};

    std::mutex mutex_;
    std::deque<Resp> items_;
    int outstanding_ = 0;     // operations handed to gRPC and not yet completed
    bool reading_ = false;    // a read is outstanding
    bool readsOver_ = false;  // no read will be started again; the status is asked for
    bool cancelled_ = false;  // the consumer is gone
    bool statusIn_ = false;
    bool finished_ = false;
    bool wakePosted_ = false;
};

// Cancels the call when the consumer drops the generator before the call has ended.
template <class Call>
struct CancelUnlessFinished {
    std::shared_ptr<Call> call;
    bool finished = false;
    ~CancelUnlessFinished() {
        if (!finished) {
            call->cancel();
        }
    }
};

template <class Req, class Resp>
QCoro::AsyncGenerator<Resp> serverStream(std::shared_ptr<FileClientChannel> channel,
                                         StreamMethod<Req, Resp> method, Req request) {
    FileClientChannel::Stub* stub = channel->stub();
    if (stub == nullptr) {
        throw FileClientChannel::notInitializedError();
    }
    gui_relay::ensure();
    using Call = StreamCall<Req, Resp>;
    CancelUnlessFinished<Call> guard{Call::start(stub, method, request)};
    if (TaskScope* scope = TaskScope::current()) {
        scope->adoptCall(guard.call);  // an owner that ends ends the stream
    }
    for (;;) {
        typename Call::Taken taken = guard.call->take();
        if (taken.item) {
            Resp item = std::move(*taken.item);
            co_yield item;
            continue;
        }
        if (taken.finished) {
            guard.finished = true;
            if (!taken.status.ok()) {
                throw toError(taken.status, *channel);
            }
            co_return;
        }
        co_await NewsAwaiter<Call>(guard.call.get());
    }
}

}  // namespace api_call
