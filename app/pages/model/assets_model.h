#pragma once

#include "vuraze/services/app-local/api.pb.h"
#include "vuraze/types/zone.pb.h"

#include <QString>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The service's asset bundle (its version stream and its files), node delays, and the pseudo-zone
// of the automatic choice.
class AssetsModel {
public:
    // A new WatchAssetsVersion subscription.
    QCoro::AsyncGenerator<vuraze::services::app_local::WatchAssetsVersion_Response>
    getStateStream();

    // The local file that the service prepared for the asset path, or none when the call fails
    // (reported as two "ad_error" analytics events, a log line and a diagnostic).
    QCoro::Task<std::optional<QString>> getAssetsFileByPath(QString path, quint64 version);

    // The node's delay in ms, or -1 when the call fails.
    QCoro::Task<qint64> getNewDelay(QString nodeId);

    // The zone that stands for the automatic choice: an empty id and the name "Fastest Server".
    static vuraze::types::Zone getDefaultGroup();
};
