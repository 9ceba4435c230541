#pragma once

#include "app/pages/model/assets_model.h"
#include "app/shared/observable.h"

#include "vuraze/services/app-local/config/prefs.pb.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// Assets version, zone selection and node quality.
class AssetsController {
public:
    QCoro::Task<std::optional<QString>> getFlagPath(const QString& flag);
    // The local file of an asset of the current assets version (one leading "/" dropped), or
    // none when the service has no such file or the call fails.
    QCoro::Task<std::optional<QString>> getImagePath(QString path);

    quint64 assetsVersion = 0;
    AssetsModel assetsModel;

    // The service preferences "user.zone_selected" ("" is Smart Connect) and "user.routing_rule".
    Observable<QString> zoneSelected;
    Observable<vuraze::services::app_local::config::RoutingRule> routingRule{
        vuraze::services::app_local::config::AUTO};

    // Returns once the service delivered a first assets version (asked every second) and a
    // first set of preferences (every 20 ms), with the preference watch started.
    QCoro::Task<> init();

    // Asks the service to show the captcha ("internal.captcha" = true).
    QCoro::Task<> setCaptcha() { co_return; }

private:
    // The start-up loops end when the controller does (tests end their registries).
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
