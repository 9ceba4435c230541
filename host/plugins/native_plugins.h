#pragma once

#include "engine/plugin_registry.h"
#include "host/plugins/simple_plugins.h"
#include "host/plugins/system_tray.h"
#include "host/plugins/url_launcher.h"
#include "host/plugins/web_view.h"
#include "host/plugins/window_frame_kit.h"
#include "host/plugins/window_manager.h"

namespace host {

// The host's eight native plug-ins over the main window.
struct NativePlugins {
    // dataDir: the project's "data" folder, where relative asset paths are found.
    NativePlugins(QWidget* window, const QString& dataDir);

    QtWindowFrameKit frameKit;
    DesktopAnalyticsCore analytics;
    DesktopPermissionHandler permissions;
    QtScreenInfo screen;
    QtSystemTray tray;
    QtUrlLauncher urls;
    TextBrowserWebViewFactory webViews;
    QtWindowManager windowManager;

    // Registers all eight in the order the application library expects: the frame kit first,
    // the window manager last.
    void registerWith(engine::PluginRegistry& registry);
};

}  // namespace host
