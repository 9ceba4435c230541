#include "host/engine_window.h"

#include "engine/app_library.h"
#include "host/plugins/native_plugins.h"

#include <QFileInfo>

namespace host {

namespace {
// The view the application fills. It takes the keyboard when the window is activated and shows
// no sign of it; a plain widget repaints itself as it gains or loses the focus, and this one
// covers the whole window, so each activation and deactivation repainted all of it.
class EngineView : public QWidget {
protected:
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}
};
}  // namespace

std::unique_ptr<EngineViewController> EngineViewController::create(
    const QSize& size, const engine::EngineProject& project) {
    std::unique_ptr<EngineViewController> controller(new EngineViewController);
    engine::prepareAppLibrary(controller->library_, project.aotLibraryPath);
    if (!controller->library_.load()) {
        qWarning("%s", qPrintable(controller->library_.errorString()));
        return nullptr;
    }
    controller->entry_ =
        reinterpret_cast<engine::AppEntry>(controller->library_.resolve(engine::kAppEntrySymbol));
    if (controller->entry_ == nullptr) {
        qWarning("%s has no entry %s", qPrintable(project.aotLibraryPath), engine::kAppEntrySymbol);
        return nullptr;
    }
    controller->view_ = new EngineView;
    controller->view_->resize(size);
    controller->host_.project = project;
    return controller;
}

EngineViewController::~EngineViewController() {
    releaseView();
}

void EngineViewController::setNextFrameCallback(std::function<void()> callback) {
    host_.firstFrameRendered = std::move(callback);
}

bool EngineViewController::run() {
    host_.view = view_;
    host_.plugins = &registry_;
    return entry_(&host_);
}

void EngineViewController::releaseView() {
    delete view_;
}

void EngineViewController::setNativePlugins(std::unique_ptr<NativePlugins> plugins) {
    nativePlugins_ = std::move(plugins);
    nativePlugins_->registerWith(registry_);
}

EngineWindow::EngineWindow(const engine::EngineProject& project, SystemTheme* theme)
    : Win32Window(theme), project_(project) {}

EngineWindow::~EngineWindow() {
    // Plug-ins and view go before the window they serve.
    viewController_.reset();
}

bool EngineWindow::onCreate() {
    if (!Win32Window::onCreate()) {
        return false;
    }
    viewController_ = EngineViewController::create(clientRect().size(), project_);
    if (viewController_ == nullptr || viewController_->view() == nullptr) {
        return false;
    }
    viewController_->setNativePlugins(
        std::make_unique<NativePlugins>(this, QFileInfo(project_.assetsPath).absolutePath()));
    attachChildView(viewController_->view());
    // The window shows once, when the application's first frame is ready (unless the application
    // showed it before through the window manager).
    QPointer<EngineWindow> self(this);
    auto shown = std::make_shared<bool>(false);
    viewController_->setNextFrameCallback([self, shown] {
        if (self != nullptr && !*shown && self->isCreated()) {
            *shown = true;
            self->showWindow();
        }
    });
    return viewController_->run();
}

void EngineWindow::onDestroy() {
    if (viewController_ != nullptr) {
        viewController_->releaseView();
    }
}

}  // namespace host
