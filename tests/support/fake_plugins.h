#pragma once

#include "engine/plugin_registry.h"
#include "engine/plugins.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Recording stand-ins for the host's plug-ins: each keeps the calls it received, in order, as
// short lines ("show", "setSize 800x600") and answers what the test set.
namespace fakes {

class FakeWindowFrameKit final : public engine::WindowFrameKit {
public:
    QStringList calls;
    bool loaded = true;
    bool apiLoaded() const override { return loaded; }
    void startDrag() override { calls << QStringLiteral("startDrag"); }
    void minimize() override { calls << QStringLiteral("minimize"); }
    void close() override { calls << QStringLiteral("close"); }
};

class FakeAnalyticsCore final : public engine::AnalyticsCore {
public:
    QStringList calls;
    QString error = QStringLiteral("analytics is not available on this platform");
    QString initializeApp() override {
        calls << QStringLiteral("initializeApp");
        return error;
    }
};

class FakePermissionHandler final : public engine::PermissionHandler {
public:
    QStringList calls;
    Status answer = Status::granted;
    // Per permission, where set: the current status, and the status a request leads to.
    QMap<QString, Status> statuses;
    QMap<QString, Status> requestAnswers;
    Status status(const QString& p) override {
        calls << QStringLiteral("status ") + p;
        return statuses.value(p, answer);
    }
    Status request(const QString& p) override {
        calls << QStringLiteral("request ") + p;
        const Status s = requestAnswers.value(p, answer);
        statuses[p] = s;
        return s;
    }
};

class FakeScreenInfo final : public engine::ScreenInfo {
public:
    QSizeF size{1920, 1080};
    double ratio = 1.0;
    QSizeF logicalScreenSize() const override { return size; }
    double devicePixelRatio() const override { return ratio; }
};

class FakeSystemTray final : public engine::SystemTray {
public:
    QStringList calls;
    QList<MenuItem> menu;
    std::function<void(const QString&)> handler;
    bool available = true;
    bool iconMade = true;  // false: the icon cannot be made although a tray stands
    bool isAvailable() const override { return available; }
    bool initSystemTray(const QString& iconPath) override {
        calls << QStringLiteral("init ") + iconPath;
        return available && iconMade;
    }
    void setTitle(const QString& t) override { calls << QStringLiteral("title ") + t; }
    void setToolTip(const QString& t) override { calls << QStringLiteral("toolTip ") + t; }
    void setContextMenu(const QList<MenuItem>& items) override {
        calls << QStringLiteral("menu");
        menu = items;
    }
    void popUpContextMenu() override { calls << QStringLiteral("popUp"); }
    void setEventHandler(std::function<void(const QString&)> h) override { handler = std::move(h); }
    std::function<void(bool)> availabilityHandler;
    void setAvailabilityHandler(std::function<void(bool)> h) override {
        availabilityHandler = std::move(h);
    }
    // A tray program starts (true) or ends (false) on the desktop, as the platform tells it.
    void setTrayPresent(bool present) {
        available = present;
        if (availabilityHandler) {
            availabilityHandler(present);
        }
    }
    // Sends a tray event as the platform would.
    void emitEvent(const QString& name) {
        if (handler) {
            handler(name);
        }
    }
    // Clicks the menu item with this label; answers whether one was found.
    bool click(const QString& label);
};

class FakeUrlLauncher final : public engine::UrlLauncher {
public:
    QList<QUrl> launched;
    bool canOpen = true;
    // The launcher accepts the URL but then reports that nothing opened it.
    bool launchFails = false;
    bool canLaunch(const QUrl&) const override { return canOpen; }
    // Answers on the next turn of the event loop, as the host's launcher does.
    void launch(const QUrl& url, Done done) override {
        const bool opened = canOpen && !launchFails;
        if (opened) {
            launched << url;
        }
        if (done) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done, opened] { done(opened); },
                Qt::QueuedConnection);
        }
    }
};

class FakeWebView final : public engine::WebView {
public:
    explicit FakeWebView(QWidget* parent) : widget_(new QWidget(parent)) {}
    QStringList calls;
    // The set-up step that reports a platform error: "initialize", "background" or "popups".
    QString failingStep;
    std::function<void(LoadingState)> handler;
    QWidget* widget() override { return widget_; }
    bool initialize() override {
        calls << QStringLiteral("initialize");
        return failingStep != QStringLiteral("initialize");
    }
    bool setBackgroundColor(const QColor& c) override {
        calls << QStringLiteral("background ") + c.name(QColor::HexArgb);
        return failingStep != QStringLiteral("background");
    }
    bool setPopupWindowPolicy(PopupPolicy p) override {
        calls << QStringLiteral("popups %1").arg(static_cast<int>(p));
        return failingStep != QStringLiteral("popups");
    }
    void loadUrl(const QString& url) override { calls << QStringLiteral("load ") + url; }
    void setLoadingStateHandler(std::function<void(LoadingState)> h) override {
        handler = std::move(h);
    }
    PermissionRequestHandler permissionHandler;
    void setPermissionRequestHandler(PermissionRequestHandler h) override {
        permissionHandler = std::move(h);
    }
    NavigationHandler navigationHandler;
    void setNavigationHandler(NavigationHandler h) override { navigationHandler = std::move(h); }
    // The user follows a link in the page: whether the view may show it in place.
    bool follow(const QUrl& target) {
        return navigationHandler ? navigationHandler(target) : false;
    }
    // The page asks for a permission; the answer arrives in reply.
    void askPermission(const QString& origin, const QString& kind, PermissionReply reply) {
        if (permissionHandler) {
            permissionHandler(origin, kind, true, std::move(reply));
        }
    }

private:
    QWidget* widget_;
};

class FakeWebViewFactory final : public engine::WebViewFactory {
public:
    std::vector<FakeWebView*> created;
    QString failingStep;  // given to every view made
    std::unique_ptr<engine::WebView> create(QWidget* parent) override {
        auto view = std::make_unique<FakeWebView>(parent);
        view->failingStep = failingStep;
        created.push_back(view.get());
        return view;
    }
};

class FakeWindowManager final : public engine::WindowManager {
public:
    QStringList calls;
    engine::WindowOptions options;
    bool visible = false;
    bool focused = false;
    bool preventClose = false;
    // Like a desktop's window manager: the window is ready a turn after the options came in.
    bool readyLater = false;
    // The widget show() shows and hide() hides; none by default.
    QPointer<QWidget> window;
    QSizeF currentSize{800, 600};
    std::vector<engine::WindowListener*> listeners;

    void ensureInitialized() override { calls << QStringLiteral("ensureInitialized"); }
    void waitUntilReadyToShow(const engine::WindowOptions& o, std::function<void()> then) override {
        calls << QStringLiteral("waitUntilReadyToShow");
        options = o;
        if (o.size) {
            currentSize = *o.size;
        }
        if (then && readyLater) {
            QTimer::singleShot(0, [then] { then(); });
        } else if (then) {
            then();
        }
    }
    void setAsFrameless() override { calls << QStringLiteral("setAsFrameless"); }
    void show() override {
        calls << QStringLiteral("show");
        visible = true;
        if (window) {
            window->show();
        }
    }
    void hide() override {
        calls << QStringLiteral("hide");
        visible = false;
        if (window) {
            window->hide();
        }
    }
    void focus() override {
        calls << QStringLiteral("focus");
        focused = true;
    }
    void close() override;
    void minimize() override { calls << QStringLiteral("minimize"); }
    bool isVisible() const override { return visible; }
    bool isFocused() const override { return focused; }
    QSizeF size() const override { return currentSize; }
    void setSize(const QSizeF& s) override {
        calls << QStringLiteral("setSize %1x%2").arg(s.width()).arg(s.height());
        currentSize = s;
    }
    void center() override { calls << QStringLiteral("center"); }
    void setMaximizable(bool on) override { calls << QStringLiteral("setMaximizable %1").arg(on); }
    void setMinimizable(bool on) override { calls << QStringLiteral("setMinimizable %1").arg(on); }
    void setResizable(bool on) override { calls << QStringLiteral("setResizable %1").arg(on); }
    void setPreventClose(bool on) override {
        calls << QStringLiteral("setPreventClose %1").arg(on);
        preventClose = on;
    }
    bool isPreventClose() const override { return preventClose; }
    void addListener(engine::WindowListener* l) override { listeners.push_back(l); }
    void removeListener(engine::WindowListener* l) override;
    bool closed = false;
};

// All eight, registered in the host's order.
struct FakePlugins {
    FakeWindowFrameKit frameKit;
    FakeAnalyticsCore analytics;
    FakePermissionHandler permissions;
    FakeScreenInfo screen;
    FakeSystemTray tray;
    FakeUrlLauncher urls;
    FakeWebViewFactory webViews;
    FakeWindowManager windowManager;
    engine::PluginRegistry registry;

    FakePlugins();
};

}  // namespace fakes
