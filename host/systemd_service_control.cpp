/*
 * Runs the service manager's steps as blocking D-Bus calls to systemd and turns failed replies
 * into the numeric codes the start-up prints. A lookup stores the unit's object path, which later
 * property reads use, and a status query does the lookup itself when no path is stored. Creating
 * the service writes a unit file, has systemd reload and enables the unit, then drops the stored
 * path. Starting needs no path, since it names the unit directly.
 */
#include "host/systemd_service_control.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace host {
namespace {
const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kUnit = QStringLiteral("org.freedesktop.systemd1.Unit");
// The limit holds for each call, and each call blocks its thread: a lookup makes two, so it can
// take up to 30 seconds.
constexpr int kCallTimeoutMs = 15000;

// A call that times out or cannot be sent also comes back as a message of another type, so this
// one test covers local failures and systemd's own refusals.
bool failed(const QDBusMessage& reply) {
    return reply.type() != QDBusMessage::ReplyMessage;
}
}  // namespace

SystemdServiceControl::SystemdServiceControl(QString programPath, QDBusConnection bus,
                                             QString unitDir)
    : programPath_(std::move(programPath)), bus_(std::move(bus)), unitDir_(std::move(unitDir)) {}

// Works on the error name alone, so it is meant for replies that failed() has picked out; a name
// not listed becomes 31.
int SystemdServiceControl::errorCode(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied") ||
        name == QLatin1String("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")) {
        return syserr::accessDenied;
    }
    if (name == QLatin1String("org.freedesktop.systemd1.NoSuchUnit")) {
        return syserr::serviceDoesNotExist;
    }
    // These names mean that no answer came from systemd, not that it refused: an expired call
    // arrives as NoReply and becomes 1722. The Spawn errors are a family, so they are matched by
    // prefix.
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoServer") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut") ||
        name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))) {
        return syserr::serverUnavailable;
    }
    return syserr::generalFailure;
}

QDBusMessage SystemdServiceControl::call(const QString& path, const QString& interface,
                                         const QString& method, const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(args);
    return bus_.call(message, QDBus::Block, kCallTimeoutMs);
}

QDBusMessage SystemdServiceControl::callManager(const QString& method, const QVariantList& args) {
    return call(kManagerPath, kManager, method, args);
}

// Needs a path stored by openService(). The value comes back wrapped in a variant, which the
// callers unwrap.
QDBusMessage SystemdServiceControl::unitProperty(const QString& name) {
    return call(unitPath_, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {kUnit, name});
}

int SystemdServiceControl::openManager(ManagerAccess access) {
    if (!bus_.isConnected()) {
        return syserr::serverUnavailable;
    }
    // A connected bus does not show that systemd answers on it, so a ping with no effect settles
    // that first.
    const QDBusMessage ping =
        call(kManagerPath, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    if (failed(ping)) {
        return errorCode(ping);
    }
    // Installing a unit takes the rights to write systemd's unit folder.
    if (access == ManagerAccess::connectAndCreate && !QFileInfo(unitDir_).isWritable()) {
        return syserr::accessDenied;
    }
    return 0;
}

// LoadUnit can succeed for a unit that has no file, so its reply alone does not prove that the
// service exists. The LoadState property settles it: "not-found" becomes 1060, and other states
// count as an existing service.
int SystemdServiceControl::openService() {
    const QDBusMessage loaded = callManager(QStringLiteral("LoadUnit"), {QString(kUnitName)});
    if (failed(loaded) || loaded.arguments().isEmpty()) {
        return failed(loaded) ? errorCode(loaded) : syserr::generalFailure;
    }
    // The path must be stored before the next call, because unitProperty() reads it.
    unitPath_ = qvariant_cast<QDBusObjectPath>(loaded.arguments().constFirst()).path();
    const QDBusMessage state = unitProperty(QStringLiteral("LoadState"));
    if (failed(state) || state.arguments().isEmpty()) {
        return failed(state) ? errorCode(state) : syserr::generalFailure;
    }
    const QString loadState =
        qvariant_cast<QDBusVariant>(state.arguments().constFirst()).variant().toString();
    return loadState == QLatin1String("not-found") ? syserr::serviceDoesNotExist : 0;
}

ServiceControl::Status SystemdServiceControl::queryStatus() {
    if (unitPath_.isEmpty()) {
        if (const int error = openService()) {
            return {error, false};
        }
    }
    const QDBusMessage state = unitProperty(QStringLiteral("ActiveState"));
    if (failed(state) || state.arguments().isEmpty()) {
        return {failed(state) ? errorCode(state) : syserr::generalFailure, false};
    }
    const QString activeState =
        qvariant_cast<QDBusVariant>(state.arguments().constFirst()).variant().toString();
    // Only "active" counts as running; "activating" and "failed" both give error 0 with running
    // false.
    return {0, activeState == QLatin1String("active")};
}

bool SystemdServiceControl::start() {
    // The reply comes once the start job is queued, so true does not mean that the program is up.
    // With "replace", the new job takes the place of a conflicting one already queued.
    const QDBusMessage job =
        callManager(QStringLiteral("StartUnit"), {QString(kUnitName), QStringLiteral("replace")});
    return !failed(job);
}

QString SystemdServiceControl::unitFileText(const QString& programPath) {
    if (!QDir::isAbsolutePath(programPath)) {
        return {};
    }
    // The path is one quoted word of ExecStart: quotes and backslashes escaped, and the
    // characters systemd would expand (specifiers, variables) doubled. A line end or another
    // control character could add lines of its own to the unit, so such a path is refused.
    QString quoted;
    // Each special character gets one more in front of it: /opt/a%b is written as /opt/a%%b, and a
    // quote gets a backslash.
    for (const QChar c : programPath) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return {};
        }
        if (c == u'\\' || c == u'"') {
            quoted += u'\\';
        } else if (c == u'%' || c == u'$') {
            quoted += c;
        }
        quoted += c;
    }
    // Both values go into a single arg() call, which fills the places in one pass. With chained
    // calls, a "%1" or "%2" inside an inserted value could be taken for a place to fill.
    return QStringLiteral(
               "[Unit]\n"
               "Description=%1\n"
               "\n"
               "[Service]\n"
               "Type=simple\n"
               "ExecStart=\"%2\"\n"
               "\n"
               "[Install]\n"
               "WantedBy=multi-user.target\n")
        .arg(QLatin1String(kDescription), quoted);
}

int SystemdServiceControl::create(const QString& programPath) {
    const QString text = unitFileText(programPath);
    if (text.isEmpty()) {
        return syserr::invalidName;
    }
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failed
    // write leaves no half-written unit under the real name.
    QSaveFile file(QDir(unitDir_).filePath(QLatin1String(kUnitName)));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        // Code 5 is kept for a failed open in a folder this process may not write; other failures,
        // such as a full disk, give 31.
        return file.error() == QFileDevice::OpenError && !QFileInfo(unitDir_).isWritable()
                   ? syserr::accessDenied
                   : syserr::generalFailure;
    }
    // systemd must read its unit files again before it can start the new one. The file stays in
    // place if this call or the next one fails.
    const QDBusMessage reload = callManager(QStringLiteral("Reload"));
    if (failed(reload)) {
        return errorCode(reload);
    }
    // The flags are runtime and force: false makes the enabling last across reboots, and true lets
    // it replace links that are in the way.
    const QDBusMessage enable = callManager(QStringLiteral("EnableUnitFiles"),
                                            {QStringList{QString(kUnitName)}, false, true});
    if (failed(enable)) {
        return errorCode(enable);
    }
    // With the path empty, the next queryStatus() looks the unit up again.
    unitPath_.clear();  // systemd loads the unit anew after the reload
    return 0;
}

}  // namespace host
