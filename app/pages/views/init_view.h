#pragma once

#include "engine/plugins.h"

#include <QString>
#include <QWidget>

#include <memory>

#include <qcoro/qcorotask.h>

class NodeController;
class QProgressBar;
class SystemController;
class ClockTimer;

// Shown while the local service finishes its application set-up: a packaged HTML page, and a
// wait on the service every 2 s with a toast per failure. Leaves for the desktop frame after
// the first success, never before it has been on screen for a second.
class InitView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRetryMs = 2000;
    static constexpr int minimumSeconds = 1;

    explicit InitView(QWidget* parent = nullptr);
    ~InitView() override;

    int secondsOnScreen() const { return secondsOnScreen_; }

    // The asset path of the page for a locale name and brightness.
    static QString pageFor(const QString& localeName, bool dark);
    // The address the web view loads for an asset path: the file beside the program.
    static QString addressFor(const QString& assetPath);

    // The page in the web view asks for a permission: an alert lets the user allow or deny it.
    // An alert that goes without a choice (the page closes) answers none, the view's default.
    void _onPermissionRequested(const QString& origin, const QString& kind, bool userInitiated,
                                engine::WebView::PermissionReply reply);

private:
    QCoro::Task<> initPlatformState();
    QString getfilePath();
    void displayWindowWebView(const QString& assetPath);
    QCoro::Task<> startNodeWatch();
    void showPlatformError(const QString& code, const QString& message);

    SystemController& system_;
    NodeController& nodes_;
    std::unique_ptr<engine::WebView> webView_;
    QWidget* card_ = nullptr;
    QProgressBar* progress_ = nullptr;
    ClockTimer* timer_ = nullptr;
    int secondsOnScreen_ = 0;
};
