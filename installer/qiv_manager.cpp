// libqiv_manager.so: the client's installer library on Linux. The client names the package the
// local service downloaded and the SHA-256 its offer carried; RunInstall copies the package into
// the user's own folder while hashing it, and hands only a copy whose hash matches on: to
// `pkexec zent-update-install <copy> <hash>` where pkexec and apt-get exist (the helper beside
// this library checks the package again as root, on a copy of its own, before apt-get installs
// it; the library waits for its answer), else to `xdg-open`, each started with an argument list
// (never through a shell). Downloaded code that does not match its offer is deleted and never
// run.
#include "installer/install_protocol.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryFile>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <string>

namespace {

using install_protocol::Status;

struct Request {
    QString package;
    QByteArray sha256;  // lower-case hex
    QString saveDir;
    bool set = false;
};

Request g_request;
int g_status = Status::noRequest;
std::string g_saved;

bool isSha256Hex(const QByteArray& hash) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(QString::fromLatin1(hash)).hasMatch();
}

// copyChecked's success: the copy is whole and matches.
constexpr Status kChecked = Status::handedOver;

// Opens the package once, without following a link at its name and without blocking on a
// FIFO; -1 unless it is a regular file within the size bound.
int openPackage(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > install_protocol::kMaxPackageBytes) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies the open package (closed here) to `target` while hashing it; kChecked when the copy
// is whole and its SHA-256 is `expected`. The copy is written under a fresh name and renamed
// into place, so whatever lay at `target` (a planted link included) is replaced, never written
// through. A copy that does not match is removed.
Status copyChecked(int source, const QString& target, const QByteArray& expected) {
    QFile in;
    if (!in.open(source, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(source);
        return Status::packageMissing;
    }
    QTemporaryFile out(target + QStringLiteral(".XXXXXX.part"));
    if (!out.open()) {
        return Status::badRequest;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        total += chunk.size();
        if (total > install_protocol::kMaxPackageBytes) {
            return Status::packageMissing;  // grew while read
        }
        hash.addData(chunk);
        if (out.write(chunk) != chunk.size()) {
            return Status::badRequest;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        return Status::packageMissing;
    }
    if (hash.result().toHex() != expected) {
        return Status::hashMismatch;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0 ||
        ::rename(QFile::encodeName(out.fileName()).constData(),
                 QFile::encodeName(target).constData()) != 0) {
        return Status::badRequest;
    }
    out.setAutoRemove(false);
    return kChecked;
}

// The privileged helper lies beside this library.
QString helperPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&helperPath), &info) == 0 || info.dli_fname == nullptr) {
        return QString();
    }
    const QString library = QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
    return QFileInfo(library).dir().filePath(QString::fromLatin1(install_protocol::kHelperName));
}

// What the helper's exit status (or pkexec's own) means for the install.
Status statusOfHelper(const QProcess& process) {
    if (process.exitStatus() != QProcess::NormalExit) {
        return Status::installFailed;
    }
    switch (process.exitCode()) {
        case install_protocol::helperInstalled:
            return Status::handedOver;
        case install_protocol::kPkexecDismissed:
        case install_protocol::kPkexecNotAuthorised:
            return Status::installRefused;
        case install_protocol::helperPackageUnreadable:
            return Status::packageMissing;
        case install_protocol::helperHashMismatch:
            return Status::hashMismatch;
        case install_protocol::helperBadArguments:
            return Status::badRequest;
        default:
            return Status::installFailed;
    }
}

// pkexec runs the helper as root on the checked copy; its answer is waited for (RunInstall runs
// off the client's GUI thread). Nothing is read from its input, so apt-get cannot be told yes
// to anything beyond the package. Its output goes nowhere, its errors to ours.
bool installAsRoot(const QString& package, const QByteArray& sha256, Status* status) {
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    const QString aptGet = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
    const QString helper = helperPath();
    if (pkexec.isEmpty() || aptGet.isEmpty() || helper.isEmpty() ||
        !QFileInfo(helper).isExecutable()) {
        return false;
    }
    QProcess process;
    process.setProgram(pkexec);
    process.setArguments({helper, package, QString::fromLatin1(sha256)});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(-1)) {
        return false;
    }
    process.closeWriteChannel();
    process.waitForFinished(-1);
    *status = statusOfHelper(process);
    if (*status != Status::handedOver) {
        std::fprintf(stderr, "qiv_manager: the update was not installed (exit status %d)\n",
                     process.exitCode());
    }
    return true;
}

// The system's package installer on the checked copy: the privileged helper where it can run,
// else the desktop's opener, started detached (it gives no account).
Status handOver(const QString& package, const QByteArray& sha256) {
    Status status = Status::noInstaller;
    if (installAsRoot(package, sha256, &status)) {
        return status;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !opener.isEmpty() && QProcess::startDetached(opener, {package}) ? Status::handedOver
                                                                           : Status::noInstaller;
}

int install() {
    g_saved.clear();
    if (!g_request.set) {
        return Status::noRequest;
    }
    const Request request = g_request;
    g_request = Request();  // one request, one install
    // Only absolute paths go on: a relative one would be read against whatever folder the
    // process stands in, and handed to root as such.
    if (!isSha256Hex(request.sha256) || !QDir::isAbsolutePath(request.saveDir) ||
        !QDir::isAbsolutePath(request.package)) {
        return Status::badRequest;
    }
    const int package = openPackage(request.package);
    if (package < 0) {
        return Status::packageMissing;
    }
    if (!QDir().mkpath(request.saveDir)) {
        ::close(package);
        return Status::badRequest;
    }
    QFile::setPermissions(request.saveDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The copy is named by the hash (checked above): nothing of the request reaches the name.
    const QString copy =
        QDir(request.saveDir)
            .filePath(QStringLiteral("zent-update-") +
                      QString::fromLatin1(request.sha256.left(16)) + QStringLiteral(".deb"));
    const Status checked = copyChecked(package, copy, request.sha256);
    if (checked != kChecked) {
        return checked;
    }
    g_saved = copy.toStdString();
    return handOver(copy, request.sha256);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void ZentInstallRequest(const char* packagePath,
                                                               const char* sha256Hex,
                                                               const char* saveDir) {
    g_request = Request();
    if (packagePath == nullptr || sha256Hex == nullptr || saveDir == nullptr) {
        return;
    }
    g_request.package = QString::fromUtf8(packagePath);
    g_request.sha256 = QByteArray(sha256Hex).toLower();
    g_request.saveDir = QString::fromUtf8(saveDir);
    g_request.set = true;
}

__attribute__((visibility("default"))) bool RunInstall() {
    g_status = install();
    return g_status == Status::handedOver;
}

__attribute__((visibility("default"))) int ZentInstallStatus() {
    return g_status;
}

__attribute__((visibility("default"))) const char* ZentInstallSavedPackage() {
    return g_saved.c_str();
}

}  // extern "C"
