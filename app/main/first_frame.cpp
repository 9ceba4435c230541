/*
 * Holds back the window's content and postpones work until a window has painted. hold stores a
 * callback in the current AppContext and release runs it. Separately, afterFirstPaint creates a
 * PaintWatch, whose paint, timeout and not-visible paths all end in finish.
 */
#include "app/main/first_frame.h"

#include "app/shared/app_context.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
struct FirstFrameState {
    std::function<void()> onRelease;
    bool held = false;
};
FirstFrameState& frameState() {
    return AppContext::current().state<FirstFrameState>();
}

// Watches one window for its first paint; deletes itself once then has run.
class PaintWatch final : public QObject {
public:
    // A child of the view, so it and its pending timers go when the view does.
    PaintWatch(QWidget* view, std::function<void()> then)
        : QObject(view), window_(view->window()), then_(std::move(then)) {
        window_->installEventFilter(this);
        // Visibility is checked a turn later, giving a show request already queued the chance to
        // run.
        QTimer::singleShot(0, this, [this] {
            if (!window_->isVisible()) {
                finish();
                return;
            }
            appSingleShot(std::chrono::milliseconds(first_frame::kPaintWaitMs), this,
                          [this] { finish(); });
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // Not from inside the paint: the frame is flushed to the screen once it returns.
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        return false;
    }

private:
    void finish() {
        // The paint and the timeout can both get here; an empty then_ means the callback was
        // already taken.
        if (!then_) {
            return;
        }
        window_->removeEventFilter(this);
        auto run = std::move(then_);
        then_ = nullptr;
        deleteLater();
        run();
    }

    QWidget* window_;
    std::function<void()> then_;
    bool painted_ = false;
};

}  // namespace

namespace first_frame {

void hold(std::function<void()> onRelease) {
    // A second hold replaces the waiting callback without running it.
    frameState().onRelease = std::move(onRelease);
    frameState().held = true;
}

void release() {
    FirstFrameState& state = frameState();
    if (!state.held) {
        return;
    }
    // The state is cleared before the callback runs, so a nested release does nothing and a new
    // hold made inside it survives.
    state.held = false;
    auto run = std::move(state.onRelease);
    state.onRelease = nullptr;
    if (run) {
        run();
    }
}

bool held() {
    return frameState().held;
}

void afterFirstPaint(QWidget* view, std::function<void()> then) {
    new PaintWatch(view, std::move(then));
}

}  // namespace first_frame
