#pragma once

#include "engine/engine_host.h"
#include "engine/engine_project.h"
#include "engine/plugin_registry.h"
#include "host/win32_window.h"

#include <QLibrary>
#include <QPointer>

#include <memory>

namespace host {

struct NativePlugins;

// The engine as the window holds it: the application library loaded from the project, the view
// it fills, and the host's side of the boundary (plug-ins, project, first-frame callback).
class EngineViewController {
public:
    // Loads the project's application library and finds its entry; null when either is missing
    // (the loader's reason goes to the warning log).
    static std::unique_ptr<EngineViewController> create(const QSize& size,
                                                        const engine::EngineProject& project);
    ~EngineViewController();

    QWidget* view() const { return view_; }
    engine::PluginRegistry& plugins() { return registry_; }
    void setNextFrameCallback(std::function<void()> callback);
    // Starts the application in the view; false when it could not start.
    bool run();
    // Ends the application's view: its screens go with it. The host's plug-ins stay until the
    // controller itself ends.
    void releaseView();
    void setNativePlugins(std::unique_ptr<NativePlugins> plugins);

private:
    EngineViewController() = default;

    QLibrary library_;
    engine::AppEntry entry_ = nullptr;
    QPointer<QWidget> view_;
    engine::PluginRegistry registry_;
    std::unique_ptr<NativePlugins> nativePlugins_;
    engine::EngineHost host_;
};

// The window that runs the application library in its engine view.
class EngineWindow : public Win32Window {
    Q_OBJECT
public:
    explicit EngineWindow(const engine::EngineProject& project, SystemTheme* theme = nullptr);
    ~EngineWindow() override;

    EngineViewController* viewController() const { return viewController_.get(); }

protected:
    bool onCreate() override;
    void onDestroy() override;

private:
    engine::EngineProject project_;
    std::unique_ptr<EngineViewController> viewController_;
};

}  // namespace host
