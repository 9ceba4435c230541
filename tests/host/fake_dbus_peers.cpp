#include "tests/host/fake_dbus_peers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMutexLocker>

namespace host_testing {

// Must run inside a D-Bus call, since the error goes to the current caller. Once it is sent, Qt
// ignores the slot's return value, so callers may still return a normal result.
bool FakeSystemdManager::fail(const QString& error) {
    if (error.isEmpty()) {
        return false;
    }
    sendErrorReply(error, QStringLiteral("refused by the test"));
    return true;
}

QDBusObjectPath FakeSystemdManager::LoadUnit(const QString& name) {
    QMutexLocker lock(&state_.mutex);
    state_.calls << QStringLiteral("LoadUnit ") + name;
    fail(state_.loadUnitError);
    // The path is returned even while loadState is "not-found"; a client has to read LoadState to
    // learn whether the unit exists.
    return QDBusObjectPath(kUnitObjectPath);
}

QDBusObjectPath FakeSystemdManager::StartUnit(const QString& name, const QString& mode) {
    QMutexLocker lock(&state_.mutex);
    state_.calls << QStringLiteral("StartUnit %1 %2").arg(name, mode);
    if (!fail(state_.startError)) {
        // Nothing in this class moves the unit on from "activating".
        state_.activeState = QStringLiteral("activating");
    }
    return QDBusObjectPath("/org/freedesktop/systemd1/job/1");
}

void FakeSystemdManager::Reload() {
    QMutexLocker lock(&state_.mutex);
    state_.calls << QStringLiteral("Reload");
    if (!fail(state_.reloadError)) {
        state_.loadState = QStringLiteral("loaded");
    }
}

bool FakeSystemdManager::EnableUnitFiles(const QStringList& files, bool runtime, bool force) {
    QMutexLocker lock(&state_.mutex);
    // The flags are logged as digits: files a and b, not runtime, forced, give "EnableUnitFiles
    // a,b runtime=0 force=1".
    state_.calls << QStringLiteral("EnableUnitFiles %1 runtime=%2 force=%3")
                        .arg(files.join(u','))
                        .arg(runtime)
                        .arg(force);
    return true;
}

QString FakeSystemdUnit::loadState() const {
    QMutexLocker lock(&state_.mutex);
    return state_.loadState;
}

QString FakeSystemdUnit::activeState() const {
    QMutexLocker lock(&state_.mutex);
    return state_.activeState;
}

QDBusVariant FakePortalSettings::Read(const QString& ns, const QString& key) {
    int delayMs = 0;
    {
        // The lock is dropped before the sleep so the test can change the state meanwhile; the
        // answer is taken from the state after the delay.
        QMutexLocker lock(&state_.mutex);
        delayMs = state_.delayMs;
    }
    QThread::msleep(static_cast<unsigned long>(delayMs));  // the peers' own thread
    QMutexLocker lock(&state_.mutex);
    if (!state_.answers || ns != QLatin1String("org.freedesktop.appearance") ||
        key != QLatin1String("color-scheme")) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return {};
    }
    const QVariant value = QVariant::fromValue(state_.colorScheme);
    // Double wrapped, a scheme of 1 travels as a variant holding a variant holding the uint 1.
    return state_.doubleWrapped ? QDBusVariant(QVariant::fromValue(QDBusVariant(value)))
                                : QDBusVariant(value);
}

DBusPeers::DBusPeers(const PrivateBus& bus, bool withSystemd, bool withPortal)
    : connectionName_(QStringLiteral("host-test-peers")) {
    thread_.start();
    connection_ = bus.connect(connectionName_);
    QDBusConnection& connection = connection_;
    if (withSystemd) {
        manager_ = new FakeSystemdManager(systemd);
        unit_ = new FakeSystemdUnit(systemd);
        // The move comes before registration, so that calls are delivered on the peers' thread
        // from the first one on.
        manager_->moveToThread(&thread_);
        unit_->moveToThread(&thread_);
        connection.registerObject(QStringLiteral("/org/freedesktop/systemd1"), manager_,
                                  QDBusConnection::ExportAllSlots);
        connection.registerObject(QLatin1String(kUnitObjectPath), unit_,
                                  QDBusConnection::ExportAllProperties);
        // The name is claimed last: a client that sees it finds both objects in place.
        connection.registerService(QStringLiteral("org.freedesktop.systemd1"));
    }
    if (withPortal) {
        settings_ = new FakePortalSettings(portal);
        settings_->moveToThread(&thread_);
        connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), settings_,
                                  QDBusConnection::ExportAllSlots);
        connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
}

DBusPeers::~DBusPeers() {
    // The peers go while the connection still stands: the bus thread forgets each registered
    // object as it is destroyed. Destroying them during the connection's own teardown raced
    // with that teardown on the bus thread (a crash about one run in thirty).
    thread_.quit();
    // After this no slot can be running, so the peers may be deleted from here; those not asked
    // for are null.
    thread_.wait();
    delete manager_;
    delete unit_;
    delete settings_;
    // Gives up this reference first, because Qt keeps a named connection open while a
    // QDBusConnection still refers to it.
    connection_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(connectionName_);
}

void DBusPeers::announceColorScheme(uint scheme) {
    {
        QMutexLocker lock(&portal.mutex);
        portal.colorScheme = scheme;
    }
    // The state is already updated and unlocked, so a client that answers the signal with Read
    // gets the new scheme.
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
    signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
           << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
    connection_.send(signal);
}

}  // namespace host_testing
