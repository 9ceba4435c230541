#include "host/win32_window.h"

#include "host/system_theme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

namespace host {
namespace {
// The screen that holds the point, else the one nearest to it.
QScreen* screenNearest(const QPoint& point) {
    if (QScreen* screen = QGuiApplication::screenAt(point)) {
        return screen;
    }
    QScreen* nearest = QGuiApplication::primaryScreen();
    qint64 best = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const qint64 dx = std::max({0, g.left() - point.x(), point.x() - g.right()});
        const qint64 dy = std::max({0, g.top() - point.y(), point.y() - g.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest;
}

int scale(int logical, double factor) {
    return static_cast<int>(logical * factor);  // truncated toward zero, as the window asks
}
}  // namespace

Win32Window::Win32Window(SystemTheme* theme)
    : theme_(theme != nullptr ? theme : SystemTheme::onSessionBus(this)) {
    connect(theme_, &SystemTheme::changed, this, &Win32Window::applySystemTheme);
}

Win32Window::~Win32Window() {
    destroyWindow();
}

QRect Win32Window::scaledGeometry(const QPoint& origin, const QSize& size, double dpi) {
    const double factor = dpi / 96.0;
    return {scale(origin.x(), factor), scale(origin.y(), factor), scale(size.width(), factor),
            scale(size.height(), factor)};
}

bool Win32Window::create(const QString& title, const QPoint& origin, const QSize& size) {
    destroyWindow();
    // Qt places widgets in device-independent pixels: the physical rectangle is divided by the
    // screen's device pixel ratio, so it covers the same physical pixels at any Qt scaling.
    QScreen* screen = screenNearest(origin);
    const double ratio = screen != nullptr ? screen->devicePixelRatio() : 1.0;
    const double dpi = screen != nullptr ? screen->logicalDotsPerInch() * ratio : 96.0;
    const QRect physical = scaledGeometry(origin, size, dpi);
    setWindowTitle(title);
    setGeometry(static_cast<int>(std::lround(physical.x() / ratio)),
                static_cast<int>(std::lround(physical.y() / ratio)),
                static_cast<int>(std::lround(physical.width() / ratio)),
                static_cast<int>(std::lround(physical.height() / ratio)));
    created_ = true;
    applySystemTheme();
    return onCreate();
}

void Win32Window::destroyWindow() {
    onDestroy();
    if (created_) {
        handleDestroyed();
    }
}

void Win32Window::handleDestroyed() {
    if (!created_) {
        return;
    }
    created_ = false;
    hide();
    onDestroy();
    if (quitOnClose_) {
        QCoreApplication::exit(0);
    }
}

void Win32Window::attachChildView(QWidget* child) {
    childView_ = child;
    if (child == nullptr) {
        return;
    }
    child->setParent(this);
    child->setGeometry(rect());
    child->show();
    child->setFocus();
}

bool Win32Window::showWindow() {
    const bool wasVisible = isVisible();
    showNormal();
    return wasVisible;
}

void Win32Window::applySystemTheme() {
    // The answer may come after the window was shown: it applies then.
    QPointer<Win32Window> self(this);
    theme_->readPrefersDark([self](std::optional<bool> dark) {
        if (self == nullptr || !dark) {
            return;
        }
        self->darkTitleBar_ = dark;
        // The request goes to the native window; one that does not exist yet gets it when it
        // is shown (creating it here would fix its visual before the application chose one).
        if (self->windowHandle() != nullptr) {
            SystemTheme::setDarkTitleBar(self, *dark);
        }
    });
}

bool Win32Window::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            if (childView_ != nullptr) {
                childView_->setGeometry(rect());
            }
            break;
        case QEvent::Show:
            if (darkTitleBar_) {
                SystemTheme::setDarkTitleBar(this, *darkTitleBar_);
            }
            break;
        case QEvent::WindowActivate:
            if (childView_ != nullptr) {
                // The keyboard goes to the view, and back to the control that had it when the
                // window was left (inside the view, or in what the application laid over it):
                // the view itself would take it from that control.
                QWidget* last = focusWidget();
                if (last != nullptr && last != this && last != childView_ && isAncestorOf(last) &&
                    last->isVisible() && last->isEnabled()) {
                    last->setFocus(Qt::ActiveWindowFocusReason);
                } else {
                    childView_->setFocus(Qt::ActiveWindowFocusReason);
                }
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void Win32Window::closeEvent(QCloseEvent* event) {
    event->accept();
    // The close may come from a handler of the child view (a button of the application): the
    // view is released once that handler has returned.
    QMetaObject::invokeMethod(this, &Win32Window::handleDestroyed, Qt::QueuedConnection);
}

}  // namespace host
