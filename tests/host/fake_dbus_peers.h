#pragma once

#include "host/system_theme.h"
#include "tests/host/host_fixtures.h"
#include "tests/support/test_env.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QThread>

namespace host_testing {

// What the stand-in systemd answers, and what it was asked. Shared between the test's thread
// and the thread that serves the bus.
struct SystemdState {
    mutable QMutex mutex;
    QString loadState = QStringLiteral("not-found");
    QString activeState = QStringLiteral("inactive");
    QString loadUnitError;  // a D-Bus error name LoadUnit answers with, if not empty
    QString startError;
    QString reloadError;
    QStringList calls;
};

class FakeSystemdManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
public:
    explicit FakeSystemdManager(SystemdState& state) : state_(state) {}
public slots:
    QDBusObjectPath LoadUnit(const QString& name);
    QDBusObjectPath StartUnit(const QString& name, const QString& mode);
    void Reload();
    bool EnableUnitFiles(const QStringList& files, bool runtime, bool force);

private:
    bool fail(const QString& error);
    SystemdState& state_;
};

class FakeSystemdUnit : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Unit")
    Q_PROPERTY(QString LoadState READ loadState)
    Q_PROPERTY(QString ActiveState READ activeState)
public:
    explicit FakeSystemdUnit(SystemdState& state) : state_(state) {}
    QString loadState() const;
    QString activeState() const;

private:
    SystemdState& state_;
};

struct PortalState {
    mutable QMutex mutex;
    bool answers = true;
    bool doubleWrapped = true;  // older portals wrap the value in a second variant
    uint colorScheme = 0;
    int delayMs = 0;  // how long Read takes before it answers
};

class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortalSettings(PortalState& state) : state_(state) {}
public slots:
    QDBusVariant Read(const QString& ns, const QString& key);

private:
    PortalState& state_;
};

// systemd's manager and the desktop's settings portal on a private bus, served by a thread of
// their own so the code under test may call them with blocking calls.
class DBusPeers {
public:
    explicit DBusPeers(const PrivateBus& bus, bool withSystemd = true, bool withPortal = true);
    ~DBusPeers();
    SystemdState systemd;
    PortalState portal;
    // Tells the bus that the desktop's colour scheme changed to the given value.
    void announceColorScheme(uint scheme);

private:
    QThread thread_;
    QString connectionName_;
    QDBusConnection connection_{QString()};
    FakeSystemdManager* manager_ = nullptr;
    FakeSystemdUnit* unit_ = nullptr;
    FakePortalSettings* settings_ = nullptr;
};

// The portal's answer through the theme, waited for.
inline std::optional<bool> readPrefersDarkNow(host::SystemTheme& theme) {
    bool answered = false;
    std::optional<bool> dark;
    theme.readPrefersDark([&](std::optional<bool> read) {
        answered = true;
        dark = read;
    });
    if (!testing_support::waitUntil([&] { return answered; },
                                    3 * host::SystemTheme::kReadTimeoutMs)) {
        QTest::qFail("the theme was never answered", __FILE__, __LINE__);
    }
    return dark;
}

inline constexpr char kUnitObjectPath[] = "/org/freedesktop/systemd1/unit/zent_2dservice_2eservice";

}  // namespace host_testing
