/*
 * Drives one top-level widget through a guarded pointer, so calls made after the widget is gone do
 * nothing or give an empty answer. Requests about the frame are first stored as flags, then turned
 * together into one set of window hints, which replaceFlags() writes to the widget. In the other
 * direction, an event filter on the widget turns its close and activation events into listener
 * calls through tell(). The resizable flag links setSize() and setResizable(), which both have to
 * keep a fixed size fixed.
 */
#include "host/plugins/window_manager.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace host {

QtWindowManager::QtWindowManager(QWidget* window, QObject* parent)
    : QObject(parent), window_(window) {
    if (window_ != nullptr) {
        window_->installEventFilter(this);
    }
}

QtWindowManager::~QtWindowManager() {
    // The guarded pointer is null if the window was destroyed first, so either may end before the
    // other.
    if (window_ != nullptr) {
        window_->removeEventFilter(this);
    }
}

// Applies only the options that are set, then runs `then` on a later turn of the event loop. With
// no window it returns at once and `then` is not called. The timer is bound to this object, so
// `then` is also dropped if the manager is destroyed first.
void QtWindowManager::waitUntilReadyToShow(const engine::WindowOptions& options,
                                           std::function<void()> then) {
    if (window_ == nullptr) {
        return;
    }
    if (options.titleBarStyle == QLatin1String("hidden")) {
        setAsFrameless();
    }
    if (options.size) {
        setSize(*options.size);
    }
    // Must follow the resize: center() works from the frame's current size.
    if (options.center) {
        center();
    }
    if (options.backgroundColor) {
        const QColor colour = *options.backgroundColor;
        QPalette palette = window_->palette();
        palette.setColor(QPalette::Window, colour);
        window_->setPalette(palette);
        window_->setAttribute(Qt::WA_TranslucentBackground, colour.alpha() < 255);
    }
    // An absent option leaves the window type alone, while an explicit false makes it an ordinary
    // window again.
    if (options.skipTaskbar) {
        // A tool window has no taskbar button; the window type is replaced, never cleared.
        replaceFlags(Qt::WindowType_Mask, *options.skipTaskbar ? Qt::Tool : Qt::Window);
    }
    // The window is ready once the event loop has taken the options in.
    QTimer::singleShot(0, this, [then = std::move(then)] {
        if (then) {
            then();
        }
    });
}

void QtWindowManager::setAsFrameless() {
    frameless_ = true;
    applyFrameHints();
}

void QtWindowManager::show() {
    if (window_ == nullptr) {
        return;
    }
    // show() leaves a minimised window minimised (and raise or activation do not bring it
    // back either): a window shown from the tray must come back where it can be seen.
    if (window_->isMinimized()) {
        // Only the minimised bit is cleared, so a window that was maximised before comes back
        // maximised.
        window_->setWindowState((window_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    window_->show();
}

void QtWindowManager::hide() {
    if (window_ != nullptr) {
        window_->hide();
    }
}

void QtWindowManager::focus() {
    if (window_ != nullptr) {
        if (window_->isMinimized()) {
            show();  // a minimised window cannot take the focus
        }
        window_->raise();
        window_->activateWindow();
    }
}

void QtWindowManager::close() {
    if (window_ != nullptr) {
        window_->close();
    }
}

void QtWindowManager::minimize() {
    if (window_ != nullptr) {
        window_->showMinimized();
    }
}

bool QtWindowManager::isVisible() const {
    return window_ != nullptr && window_->isVisible();
}

bool QtWindowManager::isFocused() const {
    return window_ != nullptr && window_->isActiveWindow();
}

// The size without the frame; with no window it is the invalid QSizeF (-1 by -1), not zero.
QSizeF QtWindowManager::size() const {
    return window_ != nullptr ? QSizeF(window_->size()) : QSizeF();
}

void QtWindowManager::setSize(const QSizeF& size) {
    if (window_ == nullptr) {
        return;
    }
    const QSize whole = size.toSize();
    if (resizable_) {
        window_->resize(whole);
    } else {
        // A plain resize() would be held to the old limits: a window fixed at 400x300 would stay
        // so when asked for 800x600. Setting the fixed size moves both limits along.
        window_->setFixedSize(whole);
    }
}

void QtWindowManager::center() {
    if (window_ == nullptr) {
        return;
    }
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // The cursor's position may belong to no screen.
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    // The outer frame is centred, since move() places the frame's corner too. On an available area
    // of 1920x1040 at (0,0), an 800x600 frame lands at (560,220).
    QRect frame = window_->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
}

void QtWindowManager::setMaximizable(bool on) {
    maximizable_ = on;
    applyFrameHints();
}

void QtWindowManager::setMinimizable(bool on) {
    minimizable_ = on;
    applyFrameHints();
}

void QtWindowManager::setResizable(bool on) {
    resizable_ = on;
    if (window_ == nullptr) {
        return;
    }
    if (on) {
        // Fixing the size set both the minimum and the maximum, so both must be lifted.
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        window_->setFixedSize(window_->size());
    }
}

void QtWindowManager::setPreventClose(bool on) {
    preventClose_ = on;
}

// Listeners are not owned: one must be removed before it is destroyed, as tell() calls through the
// stored pointer. Adding the same one twice has no effect.
void QtWindowManager::addListener(engine::WindowListener* listener) {
    if (listener != nullptr &&
        std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void QtWindowManager::removeListener(engine::WindowListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

template <class Call>
void QtWindowManager::tell(Call call) {
    // A listener may remove itself (or another) while it is told.
    const std::vector<engine::WindowListener*> copy = listeners_;
    // If A removes B while being told, B is still in the copy but no longer in the list, and is
    // skipped. One added meanwhile first hears the next event.
    for (engine::WindowListener* listener : copy) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) {
            call(listener);
        }
    }
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) {
        return false;
    }
    switch (event->type()) {
        case QEvent::Close:
            if (preventClose_) {
                // A close event starts out accepted, so it must be ignored for the window to stay
                // open; returning true then keeps it from the widget's own handler. The flag is
                // set before listeners are told.
                event->ignore();
                tell([](engine::WindowListener* l) { l->onWindowClose(); });
                return true;
            }
            break;
        case QEvent::WindowActivate:
            tell([](engine::WindowListener* l) { l->onWindowFocus(); });
            break;
        case QEvent::WindowDeactivate:
            tell([](engine::WindowListener* l) { l->onWindowBlur(); });
            break;
        default:
            break;
    }
    return false;
}

void QtWindowManager::applyFrameHints() {
    constexpr Qt::WindowFlags kFrameHints =
        Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
        Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint |
        Qt::WindowFullscreenButtonHint | Qt::WindowContextHelpButtonHint;
    // Qt gives a window whose customised hints name a minimise or maximise button its title bar
    // back (and drops the frameless hint), so a frameless window carries no button hints at all:
    // its own controls minimise it, and a fixed size keeps it from being resized or maximised.
    Qt::WindowFlags hints = Qt::CustomizeWindowHint;
    // The button wishes stay stored while frameless but have no effect on the hints.
    if (frameless_) {
        hints |= Qt::FramelessWindowHint;
    } else {
        hints |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (minimizable_) {
            hints |= Qt::WindowMinimizeButtonHint;
        }
        if (maximizable_) {
            hints |= Qt::WindowMaximizeButtonHint;
        }
    }
    // The mask covers the hints alone, so a window type chosen earlier, such as the tool window,
    // survives.
    replaceFlags(kFrameHints, hints);
}

void QtWindowManager::replaceFlags(Qt::WindowFlags mask, Qt::WindowFlags value) {
    if (window_ == nullptr) {
        return;
    }
    const Qt::WindowFlags before = window_->windowFlags();
    const Qt::WindowFlags after = (before & ~mask) | value;
    if (after == before) {
        return;
    }
    // Read before the flags change, because setWindowFlags() hides the window.
    const bool wasVisible = window_->isVisible();
    window_->setWindowFlags(after);
    if (wasVisible) {
        window_->show();
    }
}

}  // namespace host
