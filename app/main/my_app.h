#pragma once

#include "app/main/root_builds.h"
#include "app/shared/observable.h"
#include "app/shared/plugin_access.h"
#include "engine/plugins.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class Router;
class SystemController;

// The application root: the router with its routes and theme, the system tray, and the close
// handling of the main window (every close request becomes the exit question).
class MyApp : public QWidget, public engine::WindowListener {
    Q_OBJECT
public:
    static constexpr const char* kTrayIcon = "assets/icon.ico";
    static constexpr const char* kExitIcon = "assets/dialog_fail.webp";

    explicit MyApp(QWidget* parent = nullptr);
    ~MyApp() override;

    Router* router() const { return router_; }
    bool isQuitting() const { return isQuitting_; }

    // The window manager's close event: the exit question.
    void onWindowClose() override;

    QCoro::Task<> initSystemTray();
    QCoro::Task<> systemTrayConnect();
    QCoro::Task<> exitQuestion();
    // Intercept (true) or allow (false) the closing of the window.
    QCoro::Task<> _init(bool preventClose);

    void showWindow();
    // Hides the window to the tray; where no tray stands, minimises it instead so that the
    // window always stays reachable.
    void hideWindow();
    // A tray icon stands, so a hidden window can be shown again and the tray's Quit ends the run.
    bool hasTray() const;
    // The tray's quit item.
    void quitFromTray();

    // Counts the builds of the root after the first (root_builds::count).
    static Observable<int>& rootBuilds() { return root_builds::count(); }

private:
    // Makes the tray icon with its events and menu.
    void installTrayIcon(engine::SystemTray* tray);
    // A tray came (true) or went (false) on the desktop.
    void trayAvailabilityChanged(bool available);
    void rebuild();
    void applyTheme();

    Router* router_;
    SystemController& systemController_;
    bool isQuitting_ = false;
    bool trayReady_ = false;
    // What the root subscribed to, unsubscribed when it ends.
    HeldPlugin<engine::WindowManager> heldWindowManager_;
    HeldPlugin<engine::SystemTray> heldTray_;
};
