#pragma once

#include "engine/engine_project.h"
#include "engine/plugin_registry.h"

#include <functional>

class QWidget;

namespace engine {

// Everything the host hands the application library when it starts it.
struct EngineHost {
    QWidget* view = nullptr;            // the engine's view: the app fills it with its screens
    PluginRegistry* plugins = nullptr;  // the native plug-ins, registered by the host
    EngineProject project;
    // Called by the application once its first frame may be shown; the host then shows the
    // main window (unless the application showed it earlier through the window manager).
    std::function<void()> firstFrameRendered;
};

// The one exported entry of the application library. Answers false when the application could
// not start; the host then ends with exit code 1.
using AppEntry = bool (*)(EngineHost* host);
inline constexpr char kAppEntrySymbol[] = "zent_app_entry";

}  // namespace engine
