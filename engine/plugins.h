#pragma once

// The native plug-ins the host registers for the application library, one interface each, in
// the order the host registers them. App code reaches a plug-in only through these interfaces;
// the host implements them with Qt (host/plugins/), tests with recording fakes.

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace engine {

// 1. Custom window frame: the title bar of the app drags and closes the frameless window.
class WindowFrameKit {
public:
    virtual ~WindowFrameKit() = default;
    virtual bool apiLoaded() const = 0;  // the kit's table was found in the host program
    virtual void startDrag() = 0;        // move the window with the mouse button held
    virtual void minimize() = 0;
    virtual void close() = 0;
};

// 2. The analytics service's core. Its set-up fails on the desktop: there is no analytics here.
class AnalyticsCore {
public:
    virtual ~AnalyticsCore() = default;
    // Answers an empty text on success, else the error.
    virtual QString initializeApp() = 0;
};

// 3. Runtime permissions.
class PermissionHandler {
public:
    enum class Status { denied, granted, restricted, limited, permanentlyDenied };
    virtual ~PermissionHandler() = default;
    virtual Status status(const QString& permission) = 0;
    virtual Status request(const QString& permission) = 0;
};

// 4. Screen information.
class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual QSizeF logicalScreenSize() const = 0;  // of the screen that holds the window
    virtual double devicePixelRatio() const = 0;
};

// 5. System tray icon with a context menu.
class SystemTray {
public:
    struct MenuItem {
        QString label;                    // empty with separator = true
        std::function<void()> onClicked;  // may be empty
        bool separator = false;
    };
    virtual ~SystemTray() = default;
    virtual bool isAvailable() const = 0;
    virtual bool initSystemTray(const QString& iconPath) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    virtual void setContextMenu(const QList<MenuItem>& items) = 0;
    virtual void popUpContextMenu() = 0;
    // Events by name: "click", "right-click", "double-click".
    virtual void setEventHandler(std::function<void(const QString& eventName)> handler) = 0;
    // Told whenever a tray comes to the desktop (true) or goes away (false): a tray program that
    // starts after the application, or one that ends while the application runs.
    virtual void setAvailabilityHandler(std::function<void(bool available)> handler) = 0;
};

// 6. Opening links outside the app (browser, mail program).
class UrlLauncher {
public:
    // Whether the link opened: called once, on the GUI thread, after launch() has returned.
    using Done = std::function<void(bool opened)>;
    virtual ~UrlLauncher() = default;
    virtual bool canLaunch(const QUrl& url) const = 0;
    // Starts opening the link; `done` (may be empty) learns whether it opened, which is false
    // when nothing could open it or the desktop's opener failed.
    virtual void launch(const QUrl& url, Done done) = 0;
};

// 7. An embedded web view for packaged pages.
class WebView {
public:
    enum class LoadingState { none, loading, navigationCompleted };
    enum class PopupPolicy { allow, deny, sameWindow };
    virtual ~WebView() = default;
    virtual QWidget* widget() = 0;
    // Each step of the set-up answers false for a platform error.
    virtual bool initialize() = 0;
    virtual bool setBackgroundColor(const QColor& colour) = 0;
    virtual bool setPopupWindowPolicy(PopupPolicy policy) = 0;
    virtual void loadUrl(const QString& url) = 0;
    virtual void setLoadingStateHandler(std::function<void(LoadingState)> handler) = 0;

    // A page asking for a permission (camera, microphone, ...). The handler answers through
    // reply, at once or later; none leaves the decision to the view's default. A view whose pages
    // can ask for nothing never calls it.
    enum class PermissionDecision { none, allow, deny };
    using PermissionReply = std::function<void(PermissionDecision)>;
    using PermissionRequestHandler = std::function<void(const QString& origin, const QString& kind,
                                                        bool userInitiated, PermissionReply reply)>;
    virtual void setPermissionRequestHandler(PermissionRequestHandler handler) {
        Q_UNUSED(handler);
    }

    // A link the user follows inside a page. The handler answers whether the view may show the
    // target in place; without one the view follows links to local files only.
    using NavigationHandler = std::function<bool(const QUrl& target)>;
    virtual void setNavigationHandler(NavigationHandler handler) { Q_UNUSED(handler); }
};

class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    virtual std::unique_ptr<WebView> create(QWidget* parent) = 0;
};

// 8. The desktop window manager: the main window as the app sees it.
struct WindowOptions {
    std::optional<QSizeF> size;
    bool center = false;
    std::optional<QColor> backgroundColor;
    std::optional<bool> skipTaskbar;
    QString titleBarStyle;  // "normal" or "hidden"
    std::optional<bool> windowButtonVisibility;
};

class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowClose() {}
    virtual void onWindowFocus() {}
    virtual void onWindowBlur() {}
};

class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual void ensureInitialized() = 0;
    // Applies the options once the window can be shown, then calls back.
    virtual void waitUntilReadyToShow(const WindowOptions& options, std::function<void()> then) = 0;
    virtual void setAsFrameless() = 0;
    virtual void show() = 0;  // also brings a minimised window back
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void close() = 0;
    virtual void minimize() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isFocused() const = 0;
    virtual QSizeF size() const = 0;
    virtual void setSize(const QSizeF& size) = 0;
    virtual void center() = 0;
    virtual void setMaximizable(bool on) = 0;
    virtual void setMinimizable(bool on) = 0;
    virtual void setResizable(bool on) = 0;
    virtual void setPreventClose(bool on) = 0;
    virtual bool isPreventClose() const = 0;
    virtual void addListener(WindowListener* listener) = 0;
    virtual void removeListener(WindowListener* listener) = 0;
};

}  // namespace engine
