#pragma once

#include "engine/plugins.h"

#include <QPointer>
#include <QWidget>

namespace host {

// The custom frame of the main window: the application's own title bar moves the frameless
// window (the window system drags it while the mouse button is held), minimises and closes it.
class QtWindowFrameKit final : public engine::WindowFrameKit {
public:
    explicit QtWindowFrameKit(QWidget* window) : window_(window) {}

    bool apiLoaded() const override { return !window_.isNull(); }
    void startDrag() override;
    void minimize() override;
    void close() override;

private:
    QPointer<QWidget> window_;
};

}  // namespace host
