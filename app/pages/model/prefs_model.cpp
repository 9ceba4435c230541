/*
 * Passes preference calls to the local service's ApiClient and keeps a process-wide copy of two of
 * its flags. getPrefs and setPrefs are single calls that turn an exception into an empty or false
 * result. startWatch loops over getPrefsStream and copies each message into the caller's two
 * observables and into debugUi and captcha, so a written value arrives here through the stream and
 * not from setPrefs.
 */
#include "app/pages/model/prefs_model.h"

#include "app/pages/model/call_failure.h"
#include "app/pages/model/model_streams.h"
#include "app/pages/model/records/protobuf_utils.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"

#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;
using google::protobuf::Empty;

namespace {
QString flag(bool on) {
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

PrefsModel& PrefsModel::instance() {
    static PrefsModel model;
    return model;
}

QCoro::Task<std::optional<PrefsModel::Prefs>> PrefsModel::getPrefs() {
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        co_return co_await client->getPrefs(Empty());
    } catch (...) {
        reportCallFailure(QStringLiteral("get app version error. "), QStringLiteral("get prefs"));
        co_return std::nullopt;
    }
}

QCoro::Task<bool> PrefsModel::setPrefs(vuraze::services::app_local::SetPrefs_Request request) {
    try {
        const std::shared_ptr<ApiClient> client = co_await MiscUtil::getApiClient();
        co_await client->setPrefs(request);
        co_return true;
    } catch (...) {
        reportCallFailure(QStringLiteral("set prefs error. "), QStringLiteral("set prefs"),
                          QStringLiteral(",  req: ") + ProtobufUtils::toText(request));
    }
    co_return false;
}

QCoro::AsyncGenerator<PrefsModel::Prefs> PrefsModel::getPrefsStream() {
    return subscribe(&ApiClient::watchPrefs);
}

QCoro::Task<> PrefsModel::startWatch(Observable<RoutingRule>& routingRule,
                                     Observable<QString>& zoneSelected,
                                     std::function<void()> delivered) {
    // The coroutine can outlast the caller's observables. A QPointer turns null when its object is
    // destroyed, so from here on the references themselves are not used.
    const QPointer<Observable<RoutingRule>> ruleCell(&routingRule);
    const QPointer<Observable<QString>> zoneCell(&zoneSelected);
    const auto alive = [&] { return ruleCell && zoneCell; };
    while (alive()) {
        try {
            auto stream = getPrefsStream();
            for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                // An observable may have gone during the wait for this message, so the check comes
                // before either pointer is used.
                if (!alive()) {
                    co_return;
                }
                const Prefs& prefs = *it;
                // Absent parts read as their defaults: a Prefs without internal clears both flags.
                ruleCell->set(prefs.user().routing_rule());
                zoneCell->set(QString::fromStdString(prefs.user().zone_selected().value()));
                debugUi.set(prefs.internal().debug_ui());
                captcha.set(prefs.internal().captcha());
                console::printLine(QStringLiteral("==========watch prefs==== ") +
                                   ProtobufUtils::toText(prefs) + QStringLiteral("==") +
                                   flag(debugUi.get()) + QStringLiteral("===") +
                                   flag(captcha.get()));
                // Runs after both observables and both flags are set, so the callback sees the
                // whole message applied. An exception from it ends this subscription through the
                // catch below.
                if (delivered) {
                    delivered();
                }
            }
        } catch (...) {
            reportCallFailure(QStringLiteral("watch prefs error "), QStringLiteral("watch prefs"));
        }
        if (!alive()) {
            co_return;
        }
        // Reached after a normal end as well as after a failure; without the pause, a stream that
        // ends at once would be reopened in a tight loop.
        co_await appPause(2s);
    }
}
