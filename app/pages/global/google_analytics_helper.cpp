/*
 * Logs usage and conversion events and tries to hand them to outside services, keeping failures
 * inside the senders. sendEvent and sendError go through ensureInitialized, which fetches the
 * device id before binding; the sensor senders call bindAnalytics directly and so need no device
 * id. The id and the bound flag live in one AnalyticsState per application context, shared by
 * these paths. Exceptions from binding end as log lines, except in ensureInitialized, which passes
 * them to its caller.
 */
#include "app/pages/global/google_analytics_helper.h"

#include "app/pages/model/app_model.h"
#include "app/shared/app_context.h"
#include "app/shared/console.h"
#include "app/shared/detach.h"
#include "app/shared/plugin_access.h"
#include "engine/plugins.h"

#include <functional>
#include <stdexcept>

namespace {

struct AnalyticsState {
    // Without a value or with an empty string the id counts as not fetched, and ensureInitialized
    // asks for it again.
    std::optional<QString> deviceId;
    // Becomes true only in bindAnalytics, once the service has reported no error; a failed attempt
    // leaves it false, so the next send tries again.
    bool initialized = false;
};

// Looked up through the current context on each call, so a caller that waits must hold the shared
// state instead, as ensureInitialized does.
AnalyticsState& analyticsState() {
    return AppContext::current().state<AnalyticsState>();
}

// Turns "signup" into "qiv_signup". The prefix is not looked for first, so a
// GoogleAnalysisEventConstants name passed in here would carry it twice.
QString prefixed(const QString& name) {
    return QString::fromLatin1(googleAnalyticsHelper::kPrefix) + name;
}

// Binds the analytics service's default app; throws with the service's error.
void bindAnalytics() {
    auto* core = findPlugin<engine::AnalyticsCore>();
    if (core == nullptr) {
        throw std::runtime_error("the analytics core is not registered");
    }
    const QString error = core->initializeApp();
    if (!error.isEmpty()) {
        throw std::runtime_error(error.toStdString());
    }
    analyticsState().initialized = true;
}

// The attribution service is not part of the desktop.
void handOverAttribution() {
    throw std::runtime_error("the attribution service is not available on this platform");
}

// Runs one hand-over to an outside service; a failure is logged with its fixed prefix and goes
// no further.
void tryLogged(const std::function<void()>& handOver, const QString& failurePrefix) {
    try {
        handOver();
    } catch (...) {
        // The exception has to be read inside the handler; outside it std::current_exception
        // returns null.
        console::printLine(failurePrefix + describeError(std::current_exception()));
    }
}

// The three "sensor" senders: their line, then the service bound and the event reported.
void sendSensor(const QString& line, const QString& failurePrefix) {
    console::printLine(line);
    tryLogged(bindAnalytics, failurePrefix);
}

}  // namespace

QString GoogleAnalysisEventConstants::QIV_PAGE_HOME_VIP_EXPITRED_EXTEND_NOW() {
    return prefixed(QStringLiteral("page_home_vip_expired_extend_now"));
}
QString GoogleAnalysisEventConstants::QIV_PAGE_HOME_VIP_EXPIRING_EXTEND_NOW() {
    return prefixed(QStringLiteral("page_home_vip_expiring_extend_now"));
}
QString GoogleAnalysisEventConstants::QIV_FREE_USER_NETWORK_ISSUE() {
    return prefixed(QStringLiteral("free_user_network_issue"));
}
QString GoogleAnalysisEventConstants::QIV_PAGE_HOME_VIP_PAYYING() {
    return prefixed(QStringLiteral("page_home_vip_paying"));
}

std::optional<QString> googleAnalyticsHelper::deviceId() {
    return analyticsState().deviceId;
}

bool googleAnalyticsHelper::initialized() {
    return analyticsState().initialized;
}

QCoro::Task<> googleAnalyticsHelper::ensureInitialized() {
    // Held across the wait: the context (and this state) may end while the service answers.
    const std::shared_ptr<AnalyticsState> held =
        AppContext::current().sharedState<AnalyticsState>();
    // This reference stays valid across the co_await because held, kept in the coroutine frame,
    // shares ownership of the state.
    AnalyticsState& state = *held;
    if (state.initialized) {
        co_return;
    }
    if (!state.deviceId || state.deviceId->isEmpty()) {
        const auto info = co_await controller<AppModel>().getAppInfo();
        // When no application information comes back the id is reset to none, and binding still
        // goes ahead below.
        state.deviceId =
            info ? std::optional<QString>(QString::fromStdString(info->dev().id())) : std::nullopt;
        // The address comparison tells a replaced context from the one the call began in: held
        // keeps the old state alive, so a new state cannot reuse its address.
        if (!AppContext::exists() || &AppContext::current().state<AnalyticsState>() != &state) {
            co_return;  // a context that has ended binds nothing
        }
    }
    bindAnalytics();
}

QCoro::Task<> googleAnalyticsHelper::sendEvent(QString name) {
    const QString event = prefixed(name);
    console::printLine(QStringLiteral("google analytics send event : ") + event);
    try {
        co_await ensureInitialized();
        // Bound: the event would go to the service here, with the device id as its parameter.
    } catch (...) {
        console::printLine(QStringLiteral("google analytics is error: ") +
                           describeError(std::current_exception()));
    }
}

QCoro::Task<> googleAnalyticsHelper::sendError(QString name, QString detail) {
    Q_UNUSED(name);
    Q_UNUSED(detail);
    const QString event = prefixed(QStringLiteral("ad_error"));
    console::printLine(QStringLiteral("google analytics send error : ") + event);
    try {
        co_await ensureInitialized();
    } catch (...) {
        console::printLine(QStringLiteral("google analytics send error is error: ") +
                           describeError(std::current_exception()));
    }
}

// Nothing is awaited here; the closing co_return is what makes the function a coroutine that can
// return a Task.
QCoro::Task<> googleAnalyticsHelper::sensorPageHomeVipExtendNow(QString eventName,
                                                                QString payingSrc) {
    sendSensor(QStringLiteral("google analytics sensorPageHomeVipExtendNow eventname= ") +
                   eventName + QStringLiteral("，payingSrc: ") + payingSrc,
               QStringLiteral("google analytics sensorPageHomeVipExtendNow is error: "));
    co_return;
}

QCoro::Task<> googleAnalyticsHelper::sensorFreeUserNetworkIssue(QString payingSrc) {
    sendSensor(QStringLiteral("google analytics sensorFreeUserNetworkIssue eventname= ") +
                   GoogleAnalysisEventConstants::QIV_FREE_USER_NETWORK_ISSUE() +
                   QStringLiteral("，payingSrc: ") + payingSrc,
               QStringLiteral("google analytics sensorFreeUserNetworkIssue is error: "));
    co_return;
}

QCoro::Task<> googleAnalyticsHelper::sensorPageHomeVipPayying(QString payingSrc, QString amount,
                                                              QString payType, QString userId) {
    sendSensor(QStringLiteral("google analytics sensorPageHomeVipPayying eventname= ") +
                   GoogleAnalysisEventConstants::QIV_PAGE_HOME_VIP_PAYYING() +
                   QStringLiteral(" ，payingSrc=") + payingSrc + QStringLiteral(" ，amount=") +
                   amount + QStringLiteral("，payType=") + payType + QStringLiteral("，userId=") +
                   userId,
               QStringLiteral("google analytics sensorPageHomeVipPayying is error: "));
    co_return;
}

void BranchHelper::sendCIDEvent(const QString& id) {
    Q_UNUSED(id);  // the transaction id of the LOGIN event
    // Passed as a function so that its exception is raised inside tryLogged's try block and does
    // not reach the caller.
    tryLogged(handOverAttribution, QStringLiteral("sendCreateOrderEvent exception "));
}

void BranchHelper::sendPurchaseEvent(const QString& orderId, double amount, const QString& userId) {
    Q_UNUSED(orderId);
    Q_UNUSED(amount);
    Q_UNUSED(userId);
    tryLogged(handOverAttribution, QStringLiteral("sendPurchaseEvent exception "));
}
