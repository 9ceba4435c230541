/*
 * Gives the window to three plug-ins and the data folder to the tray, then registers the whole
 * set.
 */
#include "host/plugins/native_plugins.h"

#include "engine/plugin_set.h"

namespace host {

NativePlugins::NativePlugins(QWidget* window, const QString& dataDir)
    : frameKit(window), screen(window), tray(dataDir), windowManager(window) {}

void NativePlugins::registerWith(engine::PluginRegistry& registry) {
    engine::registerPluginSet(registry, *this);
}

}  // namespace host
