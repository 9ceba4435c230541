/*
 * Connects pages with the registered SystemController, whose isDark value chooses between two
 * constant colour sets. The reference color() returns does not follow a later theme change, so
 * callers have to ask again.
 */
#include "app/theme/theme_manager.h"

#include "app/pages/controllers/system_controller.h"
#include "app/shared/app_context.h"

ThemeManager::ThemeManager(QObject* parent)
    : QObject(parent), systemController(controller<SystemController>()) {}

void ThemeManager::toggleTheme() {
    systemController.getTheme();
}

const ThemeColorLight& ThemeDynamic::lightColor() {
    static const ThemeColorLight colors;
    return colors;
}

const ThemeColorDark& ThemeDynamic::darkColor() {
    static const ThemeColorDark colors;
    return colors;
}

const ThemeDefaultConfig& ThemeDynamic::color() {
    if (controller<SystemController>().isDark.get()) {
        return darkColor();
    }
    return lightColor();
}
