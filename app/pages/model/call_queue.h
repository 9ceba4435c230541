#pragma once

#include <grpcpp/completion_queue.h>

// The one completion queue of the client's calls, served by one thread of its own that sleeps in
// the queue while nothing happens. (gRPC's callback API serves its completions from a pool of
// threads that each wake about three times a second even with no call moving, which kept an idle,
// minimised client waking.)
namespace call_queue {

// The name of the queue's thread, as the system shows it.
inline constexpr char kThreadName[] = "zent-calls";

// What a call hands gRPC as the tag of one operation: the queue's thread completes it.
class Completion {
public:
    virtual void complete(bool ok) = 0;

protected:
    ~Completion() = default;
};

// A completion that calls a member function of its owner.
template <class Owner>
class MemberCompletion final : public Completion {
public:
    using Handler = void (Owner::*)(bool ok);
    MemberCompletion(Owner* owner, Handler handler) : owner_(owner), handler_(handler) {}
    void complete(bool ok) override { (owner_->*handler_)(ok); }

private:
    Owner* owner_;
    Handler handler_;
};

// The queue, with its thread started on first use. Both live until the process ends: a call may
// still be on its way when everything else has gone.
grpc::CompletionQueue* queue();

}  // namespace call_queue
