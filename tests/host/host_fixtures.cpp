#include "tests/host/host_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

namespace host_testing {

int FakeServiceControl::openManager(ManagerAccess access) {
    const bool create = access == ManagerAccess::connectAndCreate;
    calls << (create ? QStringLiteral("openManager create") : QStringLiteral("openManager"));
    // Two separate results, so a test can let one kind of access succeed and the other fail.
    return create ? openCreate : openConnect;
}

int FakeServiceControl::openService() {
    calls << QStringLiteral("openService");
    return lookup;
}

host::ServiceControl::Status FakeServiceControl::queryStatus() {
    calls << QStringLiteral("queryStatus");
    return status;
}

bool FakeServiceControl::start() {
    calls << QStringLiteral("start");
    return startAccepted;
}

int FakeServiceControl::create(const QString& programPath) {
    calls << QStringLiteral("create");
    createdProgram = programPath;
    return createResult;
}

namespace {
QString procTreeTemplate() {
    const QString shm = QStringLiteral("/dev/shm");
    const QFileInfo info(shm);
    return (info.isDir() && info.isWritable() ? shm : QDir::tempPath()) +
           QStringLiteral("/zent-proc-XXXXXX");
}
}  // namespace

FakeProcTree::FakeProcTree() : dir_(procTreeTemplate()) {}

void FakeProcTree::add(qint64 pid, const QString& target, std::optional<uint> owner) {
    const QString folder = QDir(dir_.path()).filePath(QString::number(pid));
    QDir().mkpath(folder);
    // A symbolic link, so target need not exist.
    QFile::link(target, QDir(folder).filePath(QStringLiteral("exe")));
    // As the kernel writes it: real, effective, saved and file-system user ids.
    const uint uid = owner.value_or(::getuid());
    QFile status(QDir(folder).filePath(QStringLiteral("status")));
    if (status.open(QIODevice::WriteOnly)) {
        // The kernel cuts a process name to 15 characters, so the Name line does too; one uid
        // fills all four %2 places.
        status.write(QStringLiteral("Name:\t%1\nUmask:\t0022\nState:\tS (sleeping)\n"
                                    "Uid:\t%2\t%2\t%2\t%2\nGid:\t0\t0\t0\t0\n")
                         .arg(QFileInfo(target).fileName().left(15))
                         .arg(uid)
                         .toUtf8());
    }
}

void FakeProcTree::addFolder(const QString& name) {
    QDir().mkpath(QDir(dir_.path()).filePath(name));
}

PrivateBus::PrivateBus() {
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1"),
                          QStringLiteral("--address=unix:tmpdir=") + QDir::tempPath()});
    daemon_.start();
    if (!daemon_.waitForStarted(5000)) {
        return;
    }
    QByteArray line;
    // The address may arrive in pieces: up to 100 waits of 100 ms, about 10 s, until a newline
    // ends it.
    for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
        daemon_.waitForReadyRead(100);
        line += daemon_.readAllStandardOutput();
    }
    address_ = QString::fromUtf8(line.trimmed());
    // Without an address connection_ stays the unconnected default, and isUp() is false.
    if (!address_.isEmpty()) {
        connection_ = connect(QStringLiteral("host-test-client"));
    }
}

PrivateBus::~PrivateBus() {
    // Our own handle goes first, since a connection closes only when its last copy is gone.
    connection_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(QStringLiteral("host-test-client"));
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect(const QString& name) const {
    return QDBusConnection::connectToBus(address_, name);
}

}  // namespace host_testing
