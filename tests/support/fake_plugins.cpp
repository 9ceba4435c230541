#include "tests/support/fake_plugins.h"

#include <algorithm>

namespace fakes {

bool FakeSystemTray::click(const QString& label) {
    for (const MenuItem& item : menu) {
        if (!item.separator && item.label == label) {
            if (item.onClicked) {
                item.onClicked();
            }
            return true;
        }
    }
    return false;
}

void FakeWindowManager::close() {
    calls << QStringLiteral("close");
    // Like the real window: while closing is intercepted the listeners hear of it instead.
    if (preventClose) {
        const auto copy = listeners;
        for (engine::WindowListener* l : copy) {
            l->onWindowClose();
        }
        return;
    }
    closed = true;
    visible = false;
}

void FakeWindowManager::removeListener(engine::WindowListener* l) {
    listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
}

FakePlugins::FakePlugins() {
    registry.add<engine::WindowFrameKit>(QStringLiteral("window_frame_kit"), &frameKit);
    registry.add<engine::AnalyticsCore>(QStringLiteral("analytics_core"), &analytics);
    registry.add<engine::PermissionHandler>(QStringLiteral("permission_handler"), &permissions);
    registry.add<engine::ScreenInfo>(QStringLiteral("screen_info"), &screen);
    registry.add<engine::SystemTray>(QStringLiteral("system_tray"), &tray);
    registry.add<engine::UrlLauncher>(QStringLiteral("url_launcher"), &urls);
    registry.add<engine::WebViewFactory>(QStringLiteral("web_view"), &webViews);
    registry.add<engine::WindowManager>(QStringLiteral("window_manager"), &windowManager);
}

}  // namespace fakes
