/*
 * Wraps the service's calls about the application as coroutines. Each unary call asks MiscUtil for
 * the client just before it is used, so a failure to get the client is handled like a failed call:
 * logged and answered with nothing or an empty string. The version stream is different: its errors
 * travel on to whoever awaits it.
 */
#include "app/pages/model/app_model.h"

#include "app/pages/model/call_failure.h"
#include "app/shared/app_context.h"

#include <stdexcept>

using google::protobuf::Empty;
using namespace vuraze::services::app_local;

AppModel& AppModel::instance() {
    if (AppModel* found = registry().tryFind<AppModel>()) {
        return *found;
    }
    return registry().emplace<AppModel>(QStringLiteral("AppModel"));
}

QCoro::Task<std::optional<AppModel::AppInfo>> AppModel::getAppInfo() {
    AppModel* self = this;
    // The token is copied into the coroutine frame before the first suspension. After a co_await
    // the model may be gone, and alive_ could then no longer be read through it.
    const std::weak_ptr<bool> alive = alive_;
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        AppInfo info = co_await client->getAppInfo(Empty());
        // The token is tested first, because reading appInfo already touches the model. When two
        // calls overlap, the later answer goes to its own caller but leaves the field alone.
        if (!alive.expired() && !self->appInfo) {
            self->appInfo = info;
        }
        co_return info;
    } catch (...) {
        console::printLine(QStringLiteral("get app version error. ") +
                           describeError(std::current_exception()));
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<AppModel::AppState>> AppModel::getAppState() {
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        co_return co_await client->getAppState(Empty());
    } catch (...) {
        console::printLine(QStringLiteral("get app version error. ") +
                           describeError(std::current_exception()));
        co_return std::nullopt;
    }
}

namespace {
// The parameters are taken by value so that they live in the coroutine frame; the tag is still
// needed in the handler after the call has been awaited.
QCoro::Task<QString> debugInfoPart(bool addresses, QString tag) {
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        const GetDebugInfo_Response info = co_await client->getDebugInfo(Empty());
        if (!addresses) {
            co_return QString::fromStdString(info.snapshot_id());
        }
        QStringList ips;
        // Two entries "a" and "b" give "a,b"; an answer without entries gives "", the same as a
        // failure.
        for (const std::string& ip : info.inner_ips()) {
            ips << QString::fromStdString(ip);
        }
        co_return ips.join(QLatin1Char(','));
    } catch (...) {
        reportCallFailure(QStringLiteral("get debug info error. "), tag);
        co_return QString();
    }
}
}  // namespace

QCoro::Task<QString> AppModel::getDefaultNodeInfo() {
    return debugInfoPart(true, QStringLiteral("get debug info"));
}

QCoro::Task<QString> AppModel::getSnapshortInfo() {
    return debugInfoPart(false, QStringLiteral("get snapshotId info"));
}

QCoro::Task<QString> AppModel::getDownloadPage() {
    GetUrl_Request request;
    request.set_kind(GetUrl_Request::DOWNLOAD);
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        const GetUrl_Response response = co_await client->getUrl(request);
        co_return QString::fromStdString(response.url());
    } catch (...) {
        reportCallFailure(QStringLiteral("get home url is error. "), QStringLiteral("get url"));
        co_return QString();
    }
}

QCoro::AsyncGenerator<AppModel::AppVersion> AppModel::watchAppVersion() {
    return subscribe(&ApiClient::watchAppVersion);
}

QCoro::Task<AppModel::AppVersion> AppModel::getAppVersion() {
    auto stream = watchAppVersion();
    auto it = co_await stream.begin();
    // A stream may end without an item, and its end must not be dereferenced. On return the
    // generator is destroyed, which cancels the subscription after one item.
    if (it == stream.end()) {
        throw std::runtime_error("Bad state: No element");
    }
    co_return *it;
}
