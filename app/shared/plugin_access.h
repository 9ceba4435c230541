#pragma once

#include "app/shared/app_context.h"
#include "engine/plugin_registry.h"

#include <QObject>
#include <QPointer>

// The host's plug-in with this interface, or nullptr when there is no app context, no registry
// or no such plug-in.
template <class Interface>
Interface* findPlugin() {
    if (!AppContext::exists()) {
        return nullptr;
    }
    engine::PluginRegistry* plugins = AppContext::current().plugins();
    return plugins != nullptr ? plugins->get<Interface>() : nullptr;
}

// A plug-in that an object subscribed to, kept so that the object can unsubscribe when it ends
// without asking the registry again: a destructor must not reach the registry, which the host
// may already have ended. A plug-in that is also a QObject is watched, so once it is gone get()
// answers nullptr.
template <class Interface>
class HeldPlugin {
public:
    HeldPlugin() = default;
    explicit HeldPlugin(Interface* plugin)
        : plugin_(plugin), object_(dynamic_cast<QObject*>(plugin)), watched_(object_ != nullptr) {}

    Interface* get() const { return watched_ && object_.isNull() ? nullptr : plugin_; }

private:
    Interface* plugin_ = nullptr;
    QPointer<QObject> object_;
    bool watched_ = false;
};
