#pragma once

// The machinery under ApiClient: a call is started on the GUI thread with gRPC's callback API,
// its completions arrive on gRPC's threads, are decoded and normalised there, and are handed to
// the waiting coroutine on the GUI thread through gui_relay.
//
// Nothing of a call is ever destroyed on a gRPC thread: a call object holds its ClientContext,
// which holds the channel, and a channel destroyed on one of gRPC's threads shuts down the
// completion queue that very thread serves (the process aborts). So a gRPC thread never keeps a
// reference past its hand-over: the reference it holds travels with the completion to the GUI
// thread, and the last owner is always there.

#include "app/pages/model/proto_decoding.h"
#include "app/shared/channel.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"
#include "app/shared/gui_relay.h"

#include <grpcpp/client_context.h>
#include <grpcpp/support/client_callback.h>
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

using AsyncStub = vuraze::services::app_local::Api::StubInterface::async_interface;

template <class Req, class Resp>
using UnaryMethod = void (AsyncStub::*)(grpc::ClientContext*, const Req*, Resp*,
                                        std::function<void(grpc::Status)>);
template <class Req, class Resp>
using StreamMethod = void (AsyncStub::*)(grpc::ClientContext*, const Req*,
                                         grpc::ClientReadReactor<Resp>*);

// A test's hold on the gRPC thread that has just handed a completion to the GUI thread: when set,
// it runs on that thread right after each hand-over (nothing runs when it is unset). Tests use it
// to let the GUI side finish with a call before the gRPC thread goes on.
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
    Req request;
    Resp response;
    grpc::Status status;  // written on a gRPC thread before the completion is relayed
    bool done = false;    // GUI thread
    Waiter waiter;        // GUI thread

    bool hasNews() const { return done; }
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
    call->request = std::move(request);
    // The completion's reference moves on to the GUI thread (see the top of this file): the
    // coroutine may be done with the call before this function has returned.
    (stub->async()->*method)(&call->context, &call->request, &call->response,
                             [call](grpc::Status status) mutable {
                                 if (status.ok()) {
                                     proto_decoding::normalizeEnums(call->response);
                                 }
                                 call->status = std::move(status);
                                 gui_relay::post([call = std::move(call)] {
                                     call->done = true;
                                     call->waiter.wake();
                                 });
                                 handedOver();
                             });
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

template <class Req, class Resp>
class StreamCall final : public grpc::ClientReadReactor<Resp> {
public:
    grpc::ClientContext context;
    Req request;
    Waiter waiter;  // GUI thread

    struct Taken {
        std::optional<Resp> item;
        bool finished = false;
        grpc::Status status;
    };

    // Starts the call; the object keeps itself alive until gRPC reports the call done.
    static std::shared_ptr<StreamCall> start(FileClientChannel::Stub* stub,
                                             StreamMethod<Req, Resp> method, Req request) {
        auto call = std::shared_ptr<StreamCall>(new StreamCall());
        call->request = std::move(request);
        call->self_ = call;
        call->reading_ = true;
        (stub->async()->*method)(&call->context, &call->request, call.get());
        // A read restarted by the consumer (take) begins outside gRPC's reactions. gRPC frees the
        // call's state as soon as no operation is outstanding, so without this hold a read
        // started after the status came in ran on freed state and ended the call a second time.
        // The hold goes once no read can be started any more (readsOver_).
        call->AddHold();
        call->StartRead(&call->incoming_);
        call->StartCall();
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
                // No read outstanding means the hold is still in place (see start).
                if (!reading_ && !readsOver_) {
                    reading_ = readMore = true;
                }
            } else if (finished_) {
                taken.finished = true;
                taken.status = status_;
            }
        }
        if (readMore) {
            this->StartRead(&incoming_);
        }
        return taken;
    }

    // The consumer is gone: ends the call. With no read outstanding no read will ever come back
    // to release the hold, so it is released here; otherwise the outstanding read releases it.
    void cancel() {
        bool release = false;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            if (!reading_ && !readsOver_) {
                readsOver_ = release = true;
            }
        }
        context.TryCancel();
        if (release) {
            this->RemoveHold();
        }
    }

    void OnReadDone(bool ok) override {
        if (ok) {
            proto_decoding::normalizeEnums(incoming_);
        }
        bool release = false;
        bool readMore = false;
        bool wake = false;
        {
            // One critical section: cancel() decides who releases the hold from reading_, so
            // whether a read goes on must be settled together with seeing cancelled_. Decided
            // apart, a cancel in between left a full buffer with no read to release the hold.
            std::lock_guard lock(mutex_);
            if (!ok || cancelled_) {
                // The last read: the call is over, or the consumer is gone and a message was
                // still on its way. No read is started again; OnDone follows once the hold is
                // gone.
                release = !std::exchange(readsOver_, true);
                reading_ = false;
            } else {
                items_.push_back(std::move(incoming_));
                readMore = items_.size() < kReadAhead;
                reading_ = readMore;
                wake = !std::exchange(wakePosted_, true);
            }
        }
        if (release) {
            this->RemoveHold();
            return;
        }
        if (readMore) {
            incoming_.Clear();
            this->StartRead(&incoming_);
        }
        if (wake) {
            postWake(self_);
        }
    }

    void OnDone(const grpc::Status& status) override {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
            status_ = status;
            wake = !std::exchange(wakePosted_, true);
        }
        // The call's own reference goes to the GUI thread, also when a wake is already on its
        // way (see the top of this file): the consumer may be done with the call before this
        // function has returned. Nothing of the object is touched here after the post.
        gui_relay::post([keep = std::move(self_), wake] {
            if (wake) {
                keep->wakeOnGui();
            }
        });
        handedOver();
    }

private:
    StreamCall() = default;

    void postWake(std::shared_ptr<StreamCall> keep) {
        gui_relay::post([keep = std::move(keep)] { keep->wakeOnGui(); });
    }

    void wakeOnGui() {
        {
            std::lock_guard lock(mutex_);
            wakePosted_ = false;
        }
        waiter.wake();
    }

    std::shared_ptr<StreamCall> self_;
    Resp incoming_;  // owned by the outstanding read

    std::mutex mutex_;
    std::deque<Resp> items_;
    bool reading_ = false;    // a read is outstanding
    bool readsOver_ = false;  // no read will be started again; the hold is released
    bool cancelled_ = false;  // the consumer is gone
    bool finished_ = false;
    bool wakePosted_ = false;
    grpc::Status status_;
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
    CancelUnlessFinished<Call> guard{Call::start(stub, method, std::move(request))};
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
