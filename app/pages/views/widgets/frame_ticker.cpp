#include "app/pages/views/widgets/frame_ticker.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace connection_widgets {

namespace {

// The one clock the ticks are laid on.
qint64 sinceStart() {
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

// Sent to a window whose X11 visibility changed, for the tickers that watch it.
QEvent::Type coverChanged() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Which top-level windows X11 reports as wholly covered by others. Qt does not ask the X server
// for visibility events, so this asks for them on each window a ticker watches and follows them.
// Under a compositor every window counts as unobscured, and nothing stops there.
class CoverWatch final : public QAbstractNativeEventFilter {
public:
    static CoverWatch* instance() {
        static CoverWatch* watch = [] {
            auto* x11 = qGuiApp == nullptr
                            ? nullptr
                            : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            if (x11 == nullptr || x11->connection() == nullptr) {
                return static_cast<CoverWatch*>(nullptr);
            }
            auto* created = new CoverWatch(x11->connection());
            qGuiApp->installNativeEventFilter(created);
            // Ends with the application (the filter must not outlive its connection).
            QObject::connect(qGuiApp, &QObject::destroyed, [created] { delete created; });
            return created;
        }();
        return watch;
    }

    bool covered(const QWindow* window) const {
        return window != nullptr && covered_.value(window->winId(), false);
    }

    // Asks for the window's visibility events, once per X window.
    void watch(QWindow* window) {
        const auto id = xcb_window_t(window->winId());
        if (id == 0 || selected_.contains(id)) {
            return;
        }
        selected_.insert(id);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, id), nullptr);
        if (attributes == nullptr) {
            return;
        }
        const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(connection_, id, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) {
            return false;
        }
        const auto* notify = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        const bool covered = notify->state == XCB_VISIBILITY_FULLY_OBSCURED;
        if (covered_.value(notify->window, false) == covered) {
            return false;
        }
        covered_.insert(notify->window, covered);
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (xcb_window_t(window->winId()) == notify->window) {
                QEvent changed(coverChanged());
                QCoreApplication::sendEvent(window, &changed);
            }
        }
        return false;
    }

private:
    explicit CoverWatch(xcb_connection_t* connection) : connection_(connection) {}

    xcb_connection_t* connection_;
    QSet<xcb_window_t> selected_;
    QHash<xcb_window_t, bool> covered_;
};

}  // namespace

FrameTicker::FrameTicker(QWidget* widget, int intervalMs)
    : QObject(widget), widget_(widget), interval_(intervalMs) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);  // on the grid, so that animations tick together
    connect(&timer_, &QTimer::timeout, this, [this] {
        emit tick();
        if (wanted_ && wasSeen_ && !timer_.isActive()) {
            arm();
        }
    });
    widget_->installEventFilter(this);
    follow();
}

bool FrameTicker::seen(const QWidget* widget) {
    if (!widget->isVisible()) {
        return false;
    }
    const QWidget* top = widget->window();
    if (top->isMinimized()) {
        return false;  // its widgets keep their visible flag
    }
    const QWindow* window = top->windowHandle();
    if (window == nullptr || !window->isExposed()) {
        return false;  // hidden, unmapped (another desktop, hidden by another program)
    }
    const CoverWatch* covers = CoverWatch::instance();
    return covers == nullptr || !covers->covered(window);
}

void FrameTicker::start() {
    wanted_ = true;
    reconsider();
}

void FrameTicker::stop() {
    wanted_ = false;
    timer_.stop();
}

void FrameTicker::follow() {
    QWidget* top = widget_->window();
    if (top != top_) {
        if (top_ != nullptr && top_ != widget_) {
            top_->removeEventFilter(this);
        }
        top_ = top;
        if (top_ != widget_) {
            top_->installEventFilter(this);
        }
    }
    QWindow* window = top_->windowHandle();
    if (window != window_) {
        if (window_ != nullptr) {
            window_->removeEventFilter(this);
        }
        window_ = window;
        if (window_ != nullptr) {
            window_->installEventFilter(this);
        }
    }
}

bool FrameTicker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::ParentChange:
        case QEvent::WinIdChange:
            follow();
            reconsider();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            reconsider();
            break;
        default:
            if (event->type() == coverChanged() && watched == window_) {
                reconsider();
            }
            break;
    }
    return false;
}

void FrameTicker::reconsider() {
    const bool seenNow = seen(widget_);
    if (seenNow && window_ != nullptr) {
        if (CoverWatch* covers = CoverWatch::instance()) {
            covers->watch(window_);
        }
    }
    const bool cameBack = seenNow && !wasSeen_;
    wasSeen_ = seenNow;
    if (wanted_ && seenNow) {
        if (!timer_.isActive()) {
            arm();
        }
    } else {
        timer_.stop();
    }
    if (cameBack) {
        emit seenAgain();
    }
}

void FrameTicker::arm() {
    const qint64 now = sinceStart();
    const qint64 due = (now / interval_ + 1) * interval_;
    timer_.start(int(due - now));
}

}  // namespace connection_widgets
