#pragma once

#include "vuraze/types/app.pb.h"

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// The service's application information, version and state.
class AppModel {
public:
    AppModel() = default;
    QCoro::Task<std::optional<vuraze::types::AppInfo>> getAppInfo() { co_return std::nullopt; }
    QCoro::Task<std::optional<vuraze::types::AppVersion>> getAppVersion() {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<vuraze::types::AppState>> getAppState() { co_return std::nullopt; }
    QCoro::Task<QString> getSnapshortInfo() { co_return QString(); }
    QCoro::Task<QString> getDefaultNodeInfo() { co_return QString(); }
};
