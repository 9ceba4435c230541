/*
 * Keeps streams in a map by id and passes messages and closing statuses to one of them or to a
 * method's whole group. The senders and finishers work on shared pointers copied out by matching
 * or find, so a stream removed meanwhile stays alive for the call. Finishing erases nothing here:
 * the reactor calls remove from its OnDone.
 */
#include "tools/devservice/stream_hub.h"

namespace devservice {

uint64_t StreamHub::add(const std::shared_ptr<Stream>& stream) {
    std::lock_guard lock(mutex_);
    // Ids start at 1 and are not reused, so a late remove or pushTo with an old id cannot hit a
    // newer stream.
    stream->id_ = nextId_++;
    streams_.emplace(stream->id_, stream);
    return stream->id_;
}

void StreamHub::remove(uint64_t id) {
    // Declared before the lock because locals are destroyed in reverse order; a last reference
    // then runs the stream's destructor with the mutex free.
    std::shared_ptr<Stream> gone;  // released after the lock
    std::lock_guard lock(mutex_);
    auto it = streams_.find(id);
    if (it != streams_.end()) {
        gone = std::move(it->second);
        streams_.erase(it);
    }
}

int StreamHub::count(const std::string& method) const {
    int open = 0;
    for (const auto& stream : matching(&method)) {
        // A finishing stream is still in the map until OnDone, but is not counted.
        open += stream->isOpen() ? 1 : 0;
    }
    return open;
}

std::vector<std::shared_ptr<StreamHub::Stream>> StreamHub::matching(
    const std::string* method) const {
    std::vector<std::shared_ptr<Stream>> out;
    std::lock_guard lock(mutex_);
    for (const auto& [id, stream] : streams_) {
        // A null method selects every stream.
        if (!method || stream->method() == *method) {
            out.push_back(stream);
        }
    }
    return out;
}

// The streams are taken out under the lock and served outside it: a write may run gRPC's
// reactions inline, and those leave the hub.
void StreamHub::push(const std::string& method, const google::protobuf::Message& message) const {
    for (const auto& stream : matching(&method)) {
        stream->send(message);
    }
}

std::shared_ptr<StreamHub::Stream> StreamHub::find(uint64_t id) const {
    std::lock_guard lock(mutex_);
    auto it = streams_.find(id);
    return it == streams_.end() ? nullptr : it->second;
}

void StreamHub::pushTo(uint64_t id, const google::protobuf::Message& message) const {
    // An id that has already left is silently ignored.
    if (auto stream = find(id)) {
        stream->send(message);
    }
}

void StreamHub::finish(const std::string& method, const grpc::Status& status) const {
    for (const auto& stream : matching(&method)) {
        stream->finish(status);
    }
}

void StreamHub::finishOne(uint64_t id, const grpc::Status& status) const {
    if (auto stream = find(id)) {
        stream->finish(status);
    }
}

void StreamHub::finishAll(const grpc::Status& status) const {
    // Streams added after this snapshot are not finished.
    for (const auto& stream : matching(nullptr)) {
        stream->finish(status);
    }
}

}  // namespace devservice
