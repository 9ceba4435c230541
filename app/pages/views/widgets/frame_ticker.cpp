/*
 * Arms a single-shot timer for one tick at a time, as long as ticks are wanted and the widget is
 * in sight. An event filter sits on the widget, its top-level widget and the native window:
 * follow() moves it when these change, and reconsider() starts or stops the timer. The wanted flag
 * survives a spell out of sight, so ticking resumes without another start().
 */
#include "app/pages/views/widgets/frame_ticker.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace connection_widgets {

FrameTicker::FrameTicker(QWidget* widget, int intervalMs)
    : QObject(widget), widget_(widget), interval_(intervalMs) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);  // on the grid, so that animations tick together
    connect(&timer_, &QTimer::timeout, this, [this] {
        emit tick();
        // Checked after the emit because a tick handler may have called stop(), or start(), which
        // has armed the timer already.
        if (wanted_ && wasSeen_ && !timer_.isActive()) {
            arm();
        }
    });
    widget_->installEventFilter(this);
    follow();
}

qint64 FrameTicker::now() {
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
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
    // Not exposed: hidden, unmapped (another desktop, hidden by another program).
    return window != nullptr && window->isExposed();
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
        // The filter on the widget itself comes from the constructor and has to stay, even when
        // the widget is its own top level.
        if (top_ != nullptr && top_ != widget_) {
            top_->removeEventFilter(this);
        }
        top_ = top;
        if (top_ != widget_) {
            top_->installEventFilter(this);
        }
    }
    // The handle is null until the native window is created, so Show and WinIdChange bring the
    // code here again.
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

bool FrameTicker::eventFilter(QObject*, QEvent* event) {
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
            break;
    }
    return false;
}

void FrameTicker::reconsider() {
    const bool seenNow = seen(widget_);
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
    const qint64 at = now();
    // With an interval of 50, a time of 120 gives 150 and a wait of 30 ms; exactly 150 gives 200,
    // so the wait is never zero.
    const qint64 due = (at / interval_ + 1) * interval_;
    timer_.start(int(due - at));
}

}  // namespace connection_widgets
