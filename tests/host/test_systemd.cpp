// The systemd backend over a private bus with a stand-in systemd, and the desktop's colour
// scheme read from a stand-in settings portal.
#include "host/instance_lock.h"
#include "host/process_table.h"
#include "host/startup.h"
#include "host/system_theme.h"
#include "host/systemd_service_control.h"
#include "tests/host/fake_dbus_peers.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using host::ServiceControl;
using host::SystemdServiceControl;
using namespace host_testing;

namespace {
QStringList callsOf(const SystemdState& state) {
    QMutexLocker lock(&state.mutex);
    return state.calls;
}
}  // namespace

// One private bus serves the whole class, while each test that needs systemd or the portal puts
// its own DBusPeers on it as a local. The peers must be gone when the test returns: noPortal runs
// after tests that had a portal and expects that nobody answers.
class SystemdTest : public QObject {
    Q_OBJECT

private slots:
    // A skip in initTestCase skips the whole class, so the tests dereference bus_ without checking
    // it.
    void initTestCase() {
        bus_ = std::make_unique<PrivateBus>();
        if (!bus_->isUp()) {
            QSKIP("dbus-daemon is not installed");
        }
    }

    void cleanupTestCase() { bus_.reset(); }

    // An empty execStart marks a program path that must be refused; otherwise it is the exact
    // ExecStart line expected.
    void unitFile_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("execStart");
        QTest::newRow("plain") << "/opt/zent/zent-service"
                               << "ExecStart=\"/opt/zent/zent-service\"";
        QTest::newRow("space") << "/opt/my zent/svc"
                               << "ExecStart=\"/opt/my zent/svc\"";
        // The path is /opt/a"b\c. Inside the quoted value the quote and the backslash each gain a
        // backslash, giving /opt/a\"b\\c.
        QTest::newRow("quote and backslash") << "/opt/a\"b\\c"
                                             << "ExecStart=\"/opt/a\\\"b\\\\c\"";
        // systemd expands %h and $HOME in ExecStart even between quotes. Doubling both signs keeps
        // them literal, so the path started is the path given.
        QTest::newRow("specifier and variable") << "/opt/%h/$HOME"
                                                << "ExecStart=\"/opt/%%h/$$HOME\"";
        // A line end in the path would close the ExecStart line and let the rest stand as a
        // directive of its own, so no text is produced at all.
        QTest::newRow("line end refused") << "/opt/x\nExecStartPre=/bin/evil"
                                          << "";
        QTest::newRow("relative refused") << "zent-service"
                                          << "";
    }

    void unitFile() {
        QFETCH(QString, program);
        QFETCH(QString, execStart);
        const QString text = SystemdServiceControl::unitFileText(program);
        if (execStart.isEmpty()) {
            QVERIFY(text.isEmpty());
            return;
        }
        const QStringList lines = text.split(u'\n');
        QVERIFY(lines.contains(QStringLiteral("Description=zent service")));
        QVERIFY(lines.contains(QStringLiteral("WantedBy=multi-user.target")));
        // The filter keeps lines that contain ExecStart anywhere, ExecStartPre included, so
        // comparing with a list of one also proves that no second command got in.
        QCOMPARE(lines.filter(QStringLiteral("ExecStart")), QStringList{execStart});
    }

    // Two ways to have no manager give the same error: a working bus on which no systemd is
    // registered, as no DBusPeers is made here, and a connection that was never opened.
    void managerNotOnTheBus() {
        SystemdServiceControl services(QStringLiteral("/opt/s"), bus_->connection());
        QCOMPARE(services.openManager(ServiceControl::ManagerAccess::connect),
                 host::syserr::serverUnavailable);
        SystemdServiceControl noBus(QStringLiteral("/opt/s"),
                                    QDBusConnection(QStringLiteral("none")));
        QCOMPARE(noBus.openManager(ServiceControl::ManagerAccess::connect),
                 host::syserr::serverUnavailable);
    }

    // Access for creating also depends on the unit directory: the temporary one passes, while the
    // path "absent", which is never made, gives accessDenied although the same systemd answers.
    void managerRights() {
        DBusPeers peers(*bus_);
        QTemporaryDir units;
        SystemdServiceControl services(QStringLiteral("/opt/s"), bus_->connection(), units.path());
        QCOMPARE(services.openManager(ServiceControl::ManagerAccess::connect), 0);
        QCOMPARE(services.openManager(ServiceControl::ManagerAccess::connectAndCreate), 0);
        SystemdServiceControl noUnitDir(QStringLiteral("/opt/s"), bus_->connection(),
                                        units.filePath("absent"));
        QCOMPARE(noUnitDir.openManager(ServiceControl::ManagerAccess::connectAndCreate),
                 host::syserr::accessDenied);
    }

    // The lookup column is the code openService must return. A missing unit can show itself in two
    // ways, as a load state of not-found or as a NoSuchUnit error from the call, and both must end
    // as 1060. The running column matters only where lookup is 0.
    void lookupAndStatus_data() {
        QTest::addColumn<QString>("loadState");
        QTest::addColumn<QString>("activeState");
        QTest::addColumn<QString>("loadError");
        QTest::addColumn<int>("lookup");
        QTest::addColumn<bool>("running");
        QTest::newRow("no unit file") << "not-found"
                                      << "inactive"
                                      << "" << 1060 << false;
        QTest::newRow("no such unit") << "loaded"
                                      << "inactive"
                                      << "org.freedesktop.systemd1.NoSuchUnit" << 1060 << false;
        QTest::newRow("access denied") << "loaded"
                                       << "inactive"
                                       << "org.freedesktop.DBus.Error.AccessDenied" << 5 << false;
        QTest::newRow("other error") << "loaded"
                                     << "inactive"
                                     << "org.freedesktop.DBus.Error.Failed" << 31 << false;
        QTest::newRow("active") << "loaded"
                                << "active"
                                << "" << 0 << true;
        QTest::newRow("inactive") << "loaded"
                                  << "inactive"
                                  << "" << 0 << false;
        // Only "active" counts as running: a unit still activating is found without error but
        // reported as not running.
        QTest::newRow("activating") << "loaded"
                                    << "activating"
                                    << "" << 0 << false;
        QTest::newRow("failed") << "loaded"
                                << "failed"
                                << "" << 0 << false;
    }

    void lookupAndStatus() {
        DBusPeers peers(*bus_);
        QFETCH(QString, loadState);
        QFETCH(QString, activeState);
        QFETCH(QString, loadError);
        peers.systemd.loadState = loadState;
        peers.systemd.activeState = activeState;
        peers.systemd.loadUnitError = loadError;
        SystemdServiceControl services(QStringLiteral("/opt/s"), bus_->connection());
        QFETCH(int, lookup);
        QCOMPARE(services.openService(), lookup);
        // The status is asked only after a successful lookup, so the false in the failing rows is
        // never compared.
        if (lookup == 0) {
            const ServiceControl::Status status = services.queryStatus();
            QCOMPARE(status.error, 0);
            QTEST(status.running, "running");
        }
        // Only the first call is fixed, so queryStatus may make further calls of its own.
        QCOMPARE(callsOf(peers.systemd).first(), QStringLiteral("LoadUnit zent-service.service"));
    }

    void startRequest() {
        DBusPeers peers(*bus_);
        peers.systemd.loadState = QStringLiteral("loaded");
        SystemdServiceControl services(QStringLiteral("/opt/s"), bus_->connection());
        QVERIFY(services.start());
        // The whole list is compared: start() sends its request without a LoadUnit before it, and
        // needs no openManager or openService first.
        QCOMPARE(callsOf(peers.systemd), QStringList{"StartUnit zent-service.service replace"});
        peers.systemd.startError = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
        QVERIFY(!services.start());
    }

    // A missing service, answered Yes: the unit is written for the program's absolute path,
    // systemd reloads and enables it, and the start request is sent.
    void startUpCreatesTheUnit() {
        DBusPeers peers(*bus_);
        QTemporaryDir units;
        // The space in the path takes the quoting of ExecStart through the whole start-up.
        const QString program = QStringLiteral("/opt/zent app/zent-service");
        SystemdServiceControl services(program, bus_->connection(), units.path());
        ScriptedPrompt prompt;
        prompt.answer = host::RepairPrompt::Answer::yes;
        FakeProcTree proc;
        host::ProcessTable processes(proc.root());
        // The lock file lies in a directory of this test's own, so other runs cannot hold it.
        QTemporaryDir runtime;
        host::InstanceLock instance(runtime.filePath(QStringLiteral("zent.lock")));
        RecordingOutput output;
        host::Startup startup{services, program, processes,           instance,        prompt,
                              0x0409,   output,  [] { return true; }, [] { return 0; }};
        QCOMPARE(startup.run(), 0);
        QCOMPARE(output.stderrText, QStringLiteral("Service is not found.\n"));
        QCOMPARE(output.stdoutText, QStringLiteral("Service does not exist. Creating service...\n"
                                                   "Service created successfully.\n"
                                                   "Service started successfully.\n"));
        QFile unit(units.filePath("zent-service.service"));
        QVERIFY(unit.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(unit.readAll()), SystemdServiceControl::unitFileText(program));
        const QStringList calls = callsOf(peers.systemd);
        // Calls before the reload are left out, but from there on order and number are exact:
        // systemd must reread its units before it can enable and start the new one. With no Reload
        // at all the comparison fails, since the expected list begins with it. runtime=0 makes the
        // enabling last across reboots.
        QCOMPARE(calls.mid(calls.indexOf("Reload")),
                 QStringList({"Reload", "EnableUnitFiles zent-service.service runtime=0 force=1",
                              "StartUnit zent-service.service replace"}));
    }

    void creationRefusedBySystemd() {
        DBusPeers peers(*bus_);
        peers.systemd.reloadError = QStringLiteral("org.freedesktop.DBus.Error.AccessDenied");
        QTemporaryDir units;
        SystemdServiceControl services(QStringLiteral("/opt/s"), bus_->connection(), units.path());
        QCOMPARE(services.create(QStringLiteral("/opt/s")), host::syserr::accessDenied);
        // The reload error is still set, yet the result is invalidName: a relative path is refused
        // before the reload's answer can count.
        QCOMPARE(services.create(QStringLiteral("relative")), host::syserr::invalidName);
    }

    void colourScheme_data() {
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("doubleWrapped");
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<int>("expected");  // -1: no answer, 0: light, 1: dark
        QTest::newRow("prefers dark") << true << true << 1u << 1;
        // The setting may arrive as a variant within a variant or as a single one; both must read
        // as dark.
        QTest::newRow("prefers dark, one variant") << true << false << 1u << 1;
        QTest::newRow("prefers light") << true << true << 2u << 0;
        // No preference is still an answer and reads as light, unlike the next row, where the
        // portal gives none and the result stays empty.
        QTest::newRow("no preference") << true << true << 0u << 0;
        QTest::newRow("no answer") << false << true << 1u << -1;
    }

    void colourScheme() {
        DBusPeers peers(*bus_);
        QFETCH(bool, answers);
        QFETCH(bool, doubleWrapped);
        QFETCH(uint, scheme);
        peers.portal.answers = answers;
        peers.portal.doubleWrapped = doubleWrapped;
        peers.portal.colorScheme = scheme;
        host::SystemTheme theme(bus_->connection());
        const std::optional<bool> dark = readPrefersDarkNow(theme);
        QFETCH(int, expected);
        // For scheme 2 expected is 0, so a value must be present and be false; for -1 there must
        // be no value, and the check below is passed over.
        QCOMPARE(dark.has_value(), expected >= 0);
        if (dark) {
            QCOMPARE(*dark, expected == 1);
        }
    }

    // A bus without a portal and a connection that was never opened both give an empty result
    // rather than light.
    void noPortal() {
        host::SystemTheme theme(bus_->connection());
        QCOMPARE(readPrefersDarkNow(theme), std::nullopt);
        host::SystemTheme noBus(QDBusConnection(QStringLiteral("none")));
        QCOMPARE(readPrefersDarkNow(noBus), std::nullopt);
    }

    void colourSchemeChanges() {
        DBusPeers peers(*bus_);
        host::SystemTheme theme(bus_->connection());
        // The spy is in place before the announcement, so the signal cannot be missed. The scheme
        // is not set beforehand: the dark read at the end comes from the announcement.
        QSignalSpy changed(&theme, &host::SystemTheme::changed);
        peers.announceColorScheme(1);
        QVERIFY(changed.wait(5000));
        QCOMPARE(readPrefersDarkNow(theme), std::optional<bool>(true));
    }

    // The session bus is reached on a thread of its own: a bus slow to answer must not hold up
    // Qt's painting, which the program keeps at one thread of Qt's global pool, nor wait for it.
    void sessionBusReachedWhileQtsPoolIsBusy() {
        DBusPeers peers(*bus_);
        peers.portal.colorScheme = 1;
        const QByteArray previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
        // A failing check returns from the test early; the guard puts the variable back then too.
        const auto restore = qScopeGuard([&] { qputenv("DBUS_SESSION_BUS_ADDRESS", previous); });
        // Declared before owner, so the pool is still busy when owner is destroyed, and the bus
        // address is restored after both.
        testing_support::BusyQtPool busy;
        QObject owner;
        host::SystemTheme* theme = host::SystemTheme::onSessionBus(&owner);
        QSignalSpy changed(theme, &host::SystemTheme::changed);
        // No scheme is announced here: changed must come by itself once the bus is reached, which
        // tells listeners to read the scheme again.
        QVERIFY(changed.wait(5000));
        QCOMPARE(readPrefersDarkNow(*theme), std::optional<bool>(true));
    }

private:
    std::unique_ptr<PrivateBus> bus_;
};

ZENT_TEST_MAIN(SystemdTest)
#include "test_systemd.moc"
