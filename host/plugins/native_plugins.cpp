#include "host/plugins/native_plugins.h"

namespace host {

NativePlugins::NativePlugins(QWidget* window, const QString& dataDir)
    : frameKit(window), screen(window), tray(dataDir), windowManager(window) {}

void NativePlugins::registerWith(engine::PluginRegistry& registry) {
    registry.add<engine::WindowFrameKit>(QStringLiteral("window_frame_kit"), &frameKit);
    registry.add<engine::AnalyticsCore>(QStringLiteral("analytics_core"), &analytics);
    registry.add<engine::PermissionHandler>(QStringLiteral("permission_handler"), &permissions);
    registry.add<engine::ScreenInfo>(QStringLiteral("screen_info"), &screen);
    registry.add<engine::SystemTray>(QStringLiteral("system_tray"), &tray);
    registry.add<engine::UrlLauncher>(QStringLiteral("url_launcher"), &urls);
    registry.add<engine::WebViewFactory>(QStringLiteral("web_view"), &webViews);
    registry.add<engine::WindowManager>(QStringLiteral("window_manager"), &windowManager);
}

}  // namespace host
