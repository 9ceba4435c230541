#include "app/shared/gui_relay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <mutex>
#include <utility>
#include <vector>

namespace gui_relay {
namespace {

class Relay;

// The relay object may die with the application while a gRPC thread is about to post to it, so
// every post reads the pointer under this lock and the relay clears it under the same lock.
std::mutex g_mutex;
Relay* g_relay = nullptr;

// What was posted after the GUI side was gone: kept, never destroyed, because the thread that
// posted must not end it (see post). Guarded by g_mutex; reachable until the process ends.
std::vector<std::function<void()>>* g_kept = nullptr;

// The work travels in an event of its own, which only the relay's thread deletes: after it has
// run, or when the relay dies with the event still queued. (A functor handed to
// QMetaObject::invokeMethod is also owned by the posting thread until invokeMethod returns, so
// when the GUI thread ran it first, the functor and what it captured ended on the posting thread.)
class WorkEvent final : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    explicit WorkEvent(std::function<void()> fn) : QEvent(type()), work(std::move(fn)) {}
    std::function<void()> work;
};

class Relay final : public QObject {
public:
    explicit Relay(QObject* parent) : QObject(parent) {}
    ~Relay() override {
        std::lock_guard lock(g_mutex);
        if (g_relay == this) {
            g_relay = nullptr;
        }
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != WorkEvent::type()) {
            return QObject::event(event);
        }
        static_cast<WorkEvent*>(event)->work();
        return true;
    }
};

}  // namespace

void ensure() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    std::lock_guard lock(g_mutex);
    if (g_relay == nullptr && QThread::currentThread() == app->thread()) {
        // A child of the application: it lives on the GUI thread and ends with the application.
        g_relay = new Relay(app);
    }
}

bool post(std::function<void()> fn) {
    std::lock_guard lock(g_mutex);
    if (g_relay == nullptr) {
        if (g_kept == nullptr) {
            g_kept = new std::vector<std::function<void()>>();
        }
        g_kept->push_back(std::move(fn));
        return false;
    }
    // Queued on the relay's thread, which owns the event from here on.
    QCoreApplication::postEvent(g_relay, new WorkEvent(std::move(fn)));
    return true;
}

}  // namespace gui_relay
