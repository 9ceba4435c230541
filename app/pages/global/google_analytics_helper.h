#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

// Names of the events other subsystems pass to the senders; each already carries the prefix.
class GoogleAnalysisEventConstants {
public:
    static QString QIV_PAGE_HOME_VIP_EXPITRED_EXTEND_NOW();
    static QString QIV_PAGE_HOME_VIP_EXPIRING_EXTEND_NOW();
    static QString QIV_FREE_USER_NETWORK_ISSUE();
    static QString QIV_PAGE_HOME_VIP_PAYYING();
};

// Usage events for the analytics service. The desktop has no analytics backend: every send
// logs its line, fails to bind the service and logs its error line. No call ever throws and no
// caller waits for one.
class googleAnalyticsHelper {
public:
    static constexpr const char* kPrefix = "qiv_";

    static QCoro::Task<> sendEvent(QString name);
    static QCoro::Task<> sendError(QString name, QString detail);
    static QCoro::Task<> sensorPageHomeVipExtendNow(QString eventName, QString payingSrc);
    static QCoro::Task<> sensorFreeUserNetworkIssue(QString payingSrc);
    static QCoro::Task<> sensorPageHomeVipPayying(QString payingSrc, QString amount,
                                                  QString payType, QString userId);

    // Fetches the device id until a non-empty one is held, then binds the service; throws when
    // the binding fails (always, on the desktop).
    static QCoro::Task<> ensureInitialized();

    // The device id of this installation, once fetched.
    static std::optional<QString> deviceId();
    static bool initialized();
};

// Conversion events for the attribution service, which the desktop does not have: each call
// logs its exception line and returns.
class BranchHelper {
public:
    static void sendCIDEvent(const QString& id);
    static void sendPurchaseEvent(const QString& orderId, double amount, const QString& userId);
};
