#pragma once

#include "engine/plugins.h"

#include <QPointer>
#include <QWidget>

namespace host {

// The analytics service's core: the desktop has no analytics, so its set-up always fails.
class DesktopAnalyticsCore final : public engine::AnalyticsCore {
public:
    static constexpr char kUnavailable[] = "analytics is not available on this platform";
    QString initializeApp() override { return QLatin1String(kUnavailable); }
};

// Runtime permissions: a desktop program has every permission the application asks about and
// never shows a system dialog for one.
class DesktopPermissionHandler final : public engine::PermissionHandler {
public:
    Status status(const QString&) override { return Status::granted; }
    Status request(const QString&) override { return Status::granted; }
};

// The screen that holds the main window (the primary screen while it has none).
class QtScreenInfo final : public engine::ScreenInfo {
public:
    explicit QtScreenInfo(QWidget* window) : window_(window) {}
    QSizeF logicalScreenSize() const override;
    double devicePixelRatio() const override;

private:
    QPointer<QWidget> window_;
};

}  // namespace host
