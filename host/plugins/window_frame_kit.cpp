#include "host/plugins/window_frame_kit.h"

#include <QWindow>

namespace host {

void QtWindowFrameKit::startDrag() {
    if (window_ != nullptr && window_->windowHandle() != nullptr) {
        window_->windowHandle()->startSystemMove();
    }
}

void QtWindowFrameKit::minimize() {
    if (window_ != nullptr) {
        window_->showMinimized();
    }
}

void QtWindowFrameKit::close() {
    // A close request like the window system's own: the window manager may intercept it.
    if (window_ != nullptr) {
        window_->close();
    }
}

}  // namespace host
