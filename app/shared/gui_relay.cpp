#include "app/shared/gui_relay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <deque>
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

// Work waiting for the GUI thread, in the order it was posted. Guarded by g_mutex. One posted
// event drains all of it, so a burst of completions costs the GUI thread one wake-up, not one per
// completion; drainPosted says such an event is on its way.
std::deque<std::function<void()>> g_pending;
bool g_drainPosted = false;

class DrainEvent final : public QEvent {
public:
    static QEvent::Type type() {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    DrainEvent() : QEvent(type()) {}
};

// Lives on the GUI thread. Work is run and destroyed there only: taken out of the queue under the
// lock, run, and destroyed after it has run; work still queued when the relay dies is destroyed
// there unrun. (A functor handed to QMetaObject::invokeMethod is also owned by the posting thread
// until invokeMethod returns, so when the GUI thread ran it first, the functor and what it
// captured ended on the posting thread.)
class Relay final : public QObject {
public:
    explicit Relay(QObject* parent) : QObject(parent) {}
    ~Relay() override {
        std::deque<std::function<void()>> unrun;
        {
            std::lock_guard lock(g_mutex);
            if (g_relay == this) {
                g_relay = nullptr;
                unrun.swap(g_pending);
                g_drainPosted = false;
            }
        }
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != DrainEvent::type()) {
            return QObject::event(event);
        }
        {
            std::lock_guard lock(g_mutex);
            g_drainPosted = false;
        }
        // One piece at a time from the front, so that work posted meanwhile brings an event of
        // its own and a piece that runs a nested event loop does not hold up the pieces after it:
        // the nested loop drains them, in order.
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard lock(g_mutex);
                if (g_pending.empty() || g_relay != this) {
                    break;
                }
                fn = std::move(g_pending.front());
                g_pending.pop_front();
            }
            fn();
        }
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
    g_pending.push_back(std::move(fn));
    if (!std::exchange(g_drainPosted, true)) {
        QCoreApplication::postEvent(g_relay, new DrainEvent());
    }
    return true;
}

}  // namespace gui_relay
