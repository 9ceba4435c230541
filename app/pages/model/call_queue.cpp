#include "app/pages/model/call_queue.h"

#include <pthread.h>

#include <thread>

namespace call_queue {

grpc::CompletionQueue* queue() {
    static grpc::CompletionQueue* const started = [] {
        auto* cq = new grpc::CompletionQueue();
        std::thread([cq] {
            pthread_setname_np(pthread_self(), kThreadName);
            void* tag = nullptr;
            bool ok = false;
            // Next sleeps until an operation completes; it answers false only once the queue is
            // shut down, which never happens.
            while (cq->Next(&tag, &ok)) {
                static_cast<Completion*>(tag)->complete(ok);
            }
        }).detach();
        return cq;
    }();
    return started;
}

}  // namespace call_queue
