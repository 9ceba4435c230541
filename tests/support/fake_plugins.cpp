/*
 * Holds the fakes' longer methods, which act on what the app handed over earlier: menu items,
 * listeners and the registry.
 */
#include "tests/support/fake_plugins.h"

#include "engine/plugin_set.h"

#include <algorithm>

namespace fakes {

bool FakeSystemTray::click(const QString& label) {
    for (const MenuItem& item : menu) {
        if (!item.separator && item.label == label) {
            // An item without a handler still counts as found.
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
        // Iterating over a copy lets a listener remove itself during the call without invalidating
        // the loop.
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
    // The registry is declared last, so it is destroyed before the fakes.
    engine::registerPluginSet(registry, *this);
}

}  // namespace fakes
