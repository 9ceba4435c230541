/*
 * Looks the screen up afresh at each call, so the answers follow a window moved to another screen.
 */
#include "host/plugins/simple_plugins.h"

#include <QGuiApplication>
#include <QScreen>

namespace host {
namespace {
QScreen* screenOf(QWidget* window) {
    QScreen* screen = window != nullptr ? window->screen() : nullptr;
    // Still null when there is no primary screen; the callers then answer an invalid size or 1.0.
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}
}  // namespace

QSizeF QtScreenInfo::logicalScreenSize() const {
    QScreen* screen = screenOf(window_);
    return screen != nullptr ? QSizeF(screen->size()) : QSizeF();
}

double QtScreenInfo::devicePixelRatio() const {
    QScreen* screen = screenOf(window_);
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

}  // namespace host
