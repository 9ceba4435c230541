// The process table over /proc, and the service backend that stands on it where no service
// manager runs.
#include "host/process_service_control.h"
#include "host/process_table.h"
#include "tests/host/host_fixtures.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
