#pragma once

#include "engine/plugin_registry.h"
#include "engine/plugins.h"

namespace engine {

// Registers a set of the eight plug-ins under their names, in the order the application library
// expects them: the frame kit first, the window manager last. The host's Qt set and the tests'
// fakes both go through here, so they cannot drift apart. A set names its members frameKit,
// analytics, permissions, screen, tray, urls, webViews and windowManager.
template <class Set>
void registerPluginSet(PluginRegistry& registry, Set& set) {
    registry.add<WindowFrameKit>(QStringLiteral("window_frame_kit"), &set.frameKit);
    registry.add<AnalyticsCore>(QStringLiteral("analytics_core"), &set.analytics);
    registry.add<PermissionHandler>(QStringLiteral("permission_handler"), &set.permissions);
    registry.add<ScreenInfo>(QStringLiteral("screen_info"), &set.screen);
    registry.add<SystemTray>(QStringLiteral("system_tray"), &set.tray);
    registry.add<UrlLauncher>(QStringLiteral("url_launcher"), &set.urls);
    registry.add<WebViewFactory>(QStringLiteral("web_view"), &set.webViews);
    registry.add<WindowManager>(QStringLiteral("window_manager"), &set.windowManager);
}

}  // namespace engine
