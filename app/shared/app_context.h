#pragma once

#include "app/shared/clock.h"
#include "app/shared/controller_registry.h"
#include "app/shared/detach.h"
#include "app/shared/prefs_store.h"

#include <map>
#include <memory>
#include <typeindex>

namespace engine {
class PluginRegistry;
}

// What the running app holds process-wide: the controller registry, the clock, the host's
// plug-ins and the scope of its detached tasks. One is current at a time; a test makes its own,
// which replaces the previous one until the test's context is destroyed.
class AppContext {
public:
    explicit AppContext(std::unique_ptr<Clock> clock = std::make_unique<SystemClock>());
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    static AppContext& current();
    static bool exists();

    ControllerRegistry& registry() { return registry_; }
    Clock& clock() { return *clock_; }
    void setClock(std::unique_ptr<Clock> clock);

    // The local preference store; unset until the entry opens it.
    PrefsStore* prefs() const { return prefs_.get(); }
    void setPrefs(std::unique_ptr<PrefsStore> prefs) { prefs_ = std::move(prefs); }

    // The detached tasks started while this context is current, and the streams they opened:
    // cancelled when the context ends, right after its controllers.
    TaskScope& tasks() { return tasks_; }

    engine::PluginRegistry* plugins() const { return plugins_; }
    void setPlugins(engine::PluginRegistry* plugins) { plugins_ = plugins; }

    // Process-wide state of app code that is no controller (flags, caches, the app root): one
    // instance per type, made on first use, gone with the context, so each test starts afresh.
    template <class T>
    T& state() {
        return *sharedState<T>();
    }
    // The same, held: code that waits keeps it valid after the context has ended.
    template <class T>
    std::shared_ptr<T> sharedState() {
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end()) {
            it = states_.emplace(std::type_index(typeid(T)), std::make_shared<T>()).first;
        }
        return std::static_pointer_cast<T>(it->second);
    }

private:
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<PrefsStore> prefs_;
    engine::PluginRegistry* plugins_ = nullptr;
    AppContext* previous_ = nullptr;
    std::map<std::type_index, std::shared_ptr<void>> states_;
    TaskScope tasks_;
    ControllerRegistry registry_;  // last member: controllers go first, while the rest still stands
};

// Shorthands for app code.
inline ControllerRegistry& registry() {
    return AppContext::current().registry();
}
inline Clock& appClock() {
    return AppContext::current().clock();
}
// A pause of the app's own timing on the current context's clock, ended early only when the
// context's task scope ends; without a context (its task's owner is gone) it ends at once, on the
// next event-loop turn.
QCoro::Task<> appPause(std::chrono::milliseconds ms);
// A timer of the app's own timing on the current context's clock (real time without a context):
// fn runs once, ms from now, unless context is destroyed first.
void appSingleShot(std::chrono::milliseconds ms, QObject* context, std::function<void()> fn);
template <class T>
T& controller() {
    return registry().find<T>();
}
