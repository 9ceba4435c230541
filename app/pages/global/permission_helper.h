#pragma once

#include "app/pages/model/app_model.h"
#include "app/shared/observable.h"
#include "engine/plugins.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

// The location, photo and tracking permissions as three flags, and the request flow behind the
// permission switches of the settings pages.
class PermissionHelper {
public:
    using Status = engine::PermissionHandler::Status;

    // Permission kinds as the runtime-permission service names them.
    static inline const QString location = QStringLiteral("location");
    static inline const QString photos = QStringLiteral("photos");
    static inline const QString storage = QStringLiteral("storage");
    static inline const QString appTrackingTransparency = QStringLiteral("appTrackingTransparency");

    PermissionHelper();

    Observable<bool> locationGranted{false};
    Observable<bool> photosGranted{false};
    Observable<bool> trackingGranted{false};

    // Refreshes the flags from the current statuses (once the application information is there).
    QCoro::Task<> init(QStringList permissions);
    // The switch flow for a kind word ("Location", "Photo", "Track").
    QCoro::Task<> check(QStringList permissions, QString kind, std::function<void()> onDenied,
                        std::function<void()> onSettings, std::function<void()> onGranted);
    // Asks for each permission; answers the last status that is not granted, else granted.
    QCoro::Task<Status> requestPermission(QStringList permissions);

    static void defaultCall() {}

private:
    Observable<bool>* flagOf(const QString& kind);
    static QString testedPermission(const QString& kind);

    AppModel& appModel_;
    // The flags are set after a wait for the service: a helper ended meanwhile (its registry
    // ended) is not touched.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
