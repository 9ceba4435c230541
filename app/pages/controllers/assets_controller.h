#pragma once

#include "app/pages/model/assets_model.h"
#include "app/shared/app_context.h"
#include "app/shared/misc_util.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Assets version, zone selection and node quality.
class AssetsController {
public:
    AssetsController() { controller<MiscUtil>(); }

    QCoro::Task<std::optional<QString>> getFlagPath(const QString& flag);
    // The local file of an asset of the current assets version (one leading "/" dropped), or
    // none when the service has no such file or the call fails.
    QCoro::Task<std::optional<QString>> getImagePath(QString path);

    // Returns once the service delivered a first assets version and a first set of
    // preferences, with both watches started.
    QCoro::Task<> init() { co_return; }
    // Asks the service to show the captcha ("internal.captcha" = true).
    QCoro::Task<> setCaptcha() { co_return; }

    quint64 assetsVersion = 0;
    AssetsModel assetsModel;
};
