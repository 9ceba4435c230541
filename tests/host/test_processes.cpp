// The process table over /proc, the per-user lock of the single-instance check, and the
// service backend that stands on the table where no service manager runs.
#include "host/instance_lock.h"
#include "host/process_service_control.h"
#include "host/process_table.h"
#include "tests/host/host_fixtures.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

using host_testing::FakeProcTree;

namespace {
// A copy of sleep under a name of our choice, so the process table sees that name.
QString sleepCopy(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (!QFile::copy(QStringLiteral("/bin/sleep"), path)) {
        return {};
    }
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

struct Child {
    QProcess process;
    explicit Child(const QString& program) {
        process.start(program, {QStringLiteral("30")});
        process.waitForStarted(5000);
    }
    ~Child() {
        process.kill();
        process.waitForFinished(5000);
    }
};
}  // namespace

class ProcessesTest : public QObject {
    Q_OBJECT

private slots:
    // A real process whose program name differs only in letter case counts; once it has
    // ended it no longer does.
    void realProcessIgnoresLetterCase() {
        QTemporaryDir dir;
        const QString name = QStringLiteral("ZENTPROBE%1").arg(::getpid());
        const QString program = sleepCopy(dir, name);
        QVERIFY(!program.isEmpty());
        host::ProcessTable table;
        QCOMPARE(table.isRunning(name.toLower()), std::optional<bool>(false));
        {
            Child child(program);
            QCOMPARE(child.process.state(), QProcess::Running);
            QCOMPARE(table.isRunning(name.toLower()), std::optional<bool>(true));
            QCOMPARE(table.isRunning(name), std::optional<bool>(true));
            // Its owner is read from the kernel's own table.
            QCOMPARE(table.isRunning(name, ::getuid()), std::optional<bool>(true));
            QCOMPARE(table.isRunning(name, ::getuid() + 1), std::optional<bool>(false));
        }
        QCOMPARE(table.isRunning(name.toLower()), std::optional<bool>(false));
    }

    // The running test itself is no "other" process.
    void ownProcessSkipped() {
        host::ProcessTable table;
        const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QCOMPARE(table.isRunning(own), std::optional<bool>(false));
    }

    // Every process is looked at, however many there are: the one copy is the entry that the
    // folder lists after 1099 others, beyond any fixed table of 1024 entries.
    void noCapOnTheNumberOfProcesses() {
        FakeProcTree proc;
        for (int pid = 1; pid <= 1100; ++pid) {
            proc.addFolder(QString::number(pid));
        }
        const QStringList order =
            QDir(proc.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        QCOMPARE(order.size(), 1100);
        for (const QString& pid : order) {
            const QString program = pid == order.last() ? QStringLiteral("/opt/app/Zent")
                                                        : QStringLiteral("/usr/bin/other");
            QVERIFY(QFile::link(program, proc.root() + "/" + pid + "/exe"));
        }
        host::ProcessTable table(proc.root());
        QCOMPARE(table.isRunning(QStringLiteral("zent")), std::optional<bool>(true));
        QCOMPARE(table.isRunning(QStringLiteral("absent")), std::optional<bool>(false));
    }

    void entriesThatAreNoOtherCopy_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("counts");
        QTest::newRow("another copy") << "77"
                                      << "/opt/zent/zent" << true;
        QTest::newRow("replaced on disk while running") << "77"
                                                        << "/opt/zent/zent (deleted)" << true;
        QTest::newRow("own process") << QString::number(::getpid()) << "/opt/zent/zent" << false;
        QTest::newRow("process 0") << "0"
                                   << "/opt/zent/zent" << false;
        QTest::newRow("not a process id") << "self"
                                          << "/opt/zent/zent" << false;
        QTest::newRow("longer name") << "77"
                                     << "/opt/zent/zent-service" << false;
        QTest::newRow("name in a folder only") << "77"
                                               << "/opt/zent/bin" << false;
        QTest::newRow("unreadable link") << "77"
                                         << "" << false;
    }

    void entriesThatAreNoOtherCopy() {
        QFETCH(QString, entry);
        QFETCH(QString, target);
        FakeProcTree proc;
        proc.addFolder(entry);
        if (!target.isEmpty()) {
            QFile::link(target, proc.root() + "/" + entry + "/exe");
        }
        host::ProcessTable table(proc.root());
        QFETCH(bool, counts);
        QCOMPARE(table.isRunning(QStringLiteral("zent")), std::optional<bool>(counts));
    }

    // Asked for one user's processes, only a process that user runs counts; asked for anyone's
    // (the service backend), the owner does not matter.
    void ownerOfTheProcess_data() {
        QTest::addColumn<int>("owner");  // -1: an entry without a readable status
        QTest::addColumn<bool>("countsForUser");
        QTest::newRow("this user") << int(::getuid()) << true;
        QTest::newRow("another user") << int(::getuid() + 1) << false;
        QTest::newRow("owner unknown") << -1 << false;
    }

    void ownerOfTheProcess() {
        QFETCH(int, owner);
        FakeProcTree proc;
        if (owner >= 0) {
            proc.add(77, QStringLiteral("/opt/zent/zent"), uint(owner));
        } else {
            proc.addFolder(QStringLiteral("77"));
            QVERIFY(QFile::link(QStringLiteral("/opt/zent/zent"), proc.root() + "/77/exe"));
        }
        host::ProcessTable table(proc.root());
        QTEST(table.isRunning(QStringLiteral("zent"), ::getuid()).value_or(false), "countsForUser");
        QCOMPARE(table.isRunning(QStringLiteral("zent")), std::optional<bool>(true));
    }

    // One holder per lock file: the second asker finds it taken until the holder ends; the
    // holder asking again still holds it.
    void instanceLockHasOneHolder() {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("zent.lock"));
        using State = host::InstanceLock::State;
        auto first = std::make_unique<host::InstanceLock>(path);
        host::InstanceLock second(path);
        QCOMPARE(first->acquire(), State::held);
        QCOMPARE(second.acquire(), State::taken);
        QCOMPARE(first->acquire(), State::held);
        QCOMPARE(host::InstanceLock(path).acquire(), State::taken);
        first.reset();
        QCOMPARE(second.acquire(), State::held);
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void instanceLockUnavailable_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no path") << "none";
        QTest::newRow("folder missing") << "missing";
        QTest::newRow("a folder in its place") << "folder";
        QTest::newRow("a link in its place") << "link";
        QTest::newRow("a pipe in its place") << "fifo";
    }

    void instanceLockUnavailable() {
        QFETCH(QString, kind);
        QTemporaryDir runtime;
        QString path = runtime.filePath(QStringLiteral("zent.lock"));
        const QString elsewhere = runtime.filePath(QStringLiteral("elsewhere"));
        if (kind == "none") {
            path.clear();
        } else if (kind == "missing") {
            path = runtime.filePath(QStringLiteral("missing/zent.lock"));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "link") {
            QVERIFY(QFile::link(elsewhere, path));
        } else {
            QVERIFY(QProcess::execute(QStringLiteral("mkfifo"), {path}) == 0);
        }
        QCOMPARE(host::InstanceLock(path).acquire(), host::InstanceLock::State::unavailable);
        QVERIFY(!QFileInfo::exists(elsewhere));  // a link is never followed
    }

    // A program the running copy launched (the service, a browser) does not keep the lock once
    // the copy has ended.
    void instanceLockNotInheritedByChildren() {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("zent.lock"));
        auto holder = std::make_unique<host::InstanceLock>(path);
        QCOMPARE(holder->acquire(), host::InstanceLock::State::held);
        QTemporaryDir dir;
        Child child(sleepCopy(dir, QStringLiteral("zent-probe-child")));
        QCOMPARE(child.process.state(), QProcess::Running);
        holder.reset();
        QCOMPARE(host::InstanceLock(path).acquire(), host::InstanceLock::State::held);
    }

    void unreadableTable() {
        host::ProcessTable table(QStringLiteral("/nonexistent-proc"));
        QCOMPARE(table.isRunning(QStringLiteral("zent")), std::nullopt);
    }

    // The process backend: the program file is the service.
    void processBackend() {
        QTemporaryDir dir;
        const QString program = sleepCopy(dir, QStringLiteral("zent-probe-service"));
        host::ProcessTable table;
        host::ProcessServiceControl services(program, table);
        QCOMPARE(services.openManager(host::ServiceControl::ManagerAccess::connectAndCreate), 0);
        QCOMPARE(services.openService(), 0);
        QCOMPARE(services.queryStatus().error, 0);
        QVERIFY(!services.queryStatus().running);
        Child child(program);
        QVERIFY(services.queryStatus().running);
        // Nothing can be installed: the file itself is missing when that is asked.
        QCOMPARE(services.create(program), host::syserr::fileNotFound);

        host::ProcessServiceControl missing(dir.filePath("absent"), table);
        QCOMPARE(missing.openService(), host::syserr::serviceDoesNotExist);
        QFile plain(dir.filePath("not-a-program"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        host::ProcessServiceControl notExecutable(plain.fileName(), table);
        QCOMPARE(notExecutable.openService(), host::syserr::serviceDoesNotExist);
    }

    // Starting launches the program file on its own, without arguments, and the request
    // counts as accepted once it is launched.
    void processBackendStartsDetached() {
        QTemporaryDir dir;
        const QString marker = dir.filePath("started");
        const QString program = dir.filePath("zent-probe-start");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1'\n").arg(marker).toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        host::ProcessTable table;
        host::ProcessServiceControl services(program, table);
        QVERIFY(services.start());
        QVERIFY(testing_support::waitUntil([&] { return QFileInfo(marker).size() > 0; }));
        QFile written(marker);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().trimmed(), QByteArray("0"));

        host::ProcessServiceControl missing(dir.filePath("absent"), table);
        QVERIFY(!missing.start());
    }
};

ZENT_TEST_MAIN(ProcessesTest)
#include "test_processes.moc"
