/*
 * Answers questions about assets and nodes with one service call each and keeps no state between
 * them. The two lookups treat errors differently: the file lookup turns any exception into an
 * empty optional, while the delay lookup absorbs only GrpcError. The version stream passes its
 * errors on to the reader.
 */
#include "app/pages/model/assets_model.h"

#include "app/pages/global/google_analytics_helper.h"
#include "app/pages/model/call_failure.h"
#include "app/pages/model/model_streams.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/grpc_error.h"

using google::protobuf::Empty;
using namespace vuraze::services::app_local;

QCoro::AsyncGenerator<WatchAssetsVersion_Response> AssetsModel::getStateStream() {
    return subscribe(&ApiClient::watchAssetsVersion);
}

QCoro::Task<std::optional<QString>> AssetsModel::getAssetsFileByPath(QString path,
                                                                     quint64 version) {
    GetAssetsFile_Request request;
    request.set_version(version);
    request.set_path(path.toStdString());
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        const GetAssetsFile_Response response = co_await client->getAssetsFile(request);
        co_return QString::fromStdString(response.path());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString versionText = QString::number(version);
        // co_await is not allowed in a catch handler, so both events are detached and the caller's
        // answer does not wait for them. For path "a.json" and version 7 the first carries "7" and
        // the second "a.json7".
        detach(googleAnalyticsHelper::sendError(QStringLiteral("ad_error"), versionText),
               QStringLiteral("sendError"));
        detach(googleAnalyticsHelper::sendError(QStringLiteral("ad_error"), path + versionText),
               QStringLiteral("sendError"));
        // This must run inside the handler, since it reads the exception being handled.
        reportCallFailure(QStringLiteral("getAssetsFileByPath Exception: "),
                          QStringLiteral("getassets file by path"));
        co_return std::nullopt;
    }
}

QCoro::Task<qint64> AssetsModel::getNewDelay(QString nodeId) {
    GetNodeQuality_Request request;
    request.set_id(nodeId.toStdString());
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        const NodeQuality quality = co_await client->getNodeQuality(request);
        co_return static_cast<qint64>(quality.delay());
    } catch (const GrpcError&) {
        // Only a failed call is answered with -1; a fault of the program reaches the caller.
        reportCallFailure(QStringLiteral("delay request error: "), QStringLiteral("delay request"));
        co_return -1;
    }
}

vuraze::types::Zone AssetsModel::getDefaultGroup() {
    vuraze::types::Zone zone;
    zone.set_id("");
    // The names are keyed by language number: 0 English, 1 simplified Chinese, 2 traditional
    // Chinese. Assigning through a key creates the entry.
    auto& names = *zone.mutable_name()->mutable_names();
    names[0] = "Fastest Server";
    names[1] = "智能选路";
    names[2] = "智能選路";
    return zone;
}
