#include "app/shared/gui_relay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <mutex>

namespace gui_relay {
namespace {

class Relay;

// The relay object may die with the application while a gRPC thread is about to post to it, so
// every post reads the pointer under this lock and the relay clears it under the same lock.
std::mutex g_mutex;
Relay* g_relay = nullptr;

class Relay final : public QObject {
public:
    explicit Relay(QObject* parent) : QObject(parent) {}
    ~Relay() override {
        std::lock_guard lock(g_mutex);
        if (g_relay == this) {
            g_relay = nullptr;
        }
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
        return false;
    }
    // Queued on the relay's thread; Qt drops the event (and fn with it) if the relay dies first.
    QMetaObject::invokeMethod(g_relay, std::move(fn), Qt::QueuedConnection);
    return true;
}

}  // namespace gui_relay
