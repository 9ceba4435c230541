#pragma once

#include "app/shared/app_context.h"
#include "engine/plugin_registry.h"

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
