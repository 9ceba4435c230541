#pragma once

#include "app/pages/model/assets_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AssetsController {
public:
    QCoro::Task<std::optional<QString>> getFlagPath(const QString& flag);

    quint64 assetsVersion = 0;
    AssetsModel assetsModel;
};
