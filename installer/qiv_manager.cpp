// libqiv_manager.so: the client's installer library on Linux. The client names the package the
// local service downloaded and the SHA-256 its offer carried; RunInstall copies the package into
// the user's own folder while hashing it, and hands only a copy whose hash matches to the
// system's package installer: `pkexec apt-get install` where both exist, else `xdg-open`, each
// started with an argument list (never through a shell). Downloaded code that does not match
// its offer is deleted and never run.
#include "installer/install_protocol.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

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

// Copies the package to `target` while hashing it; kChecked when the copy is whole and its
// SHA-256 is `expected`. A copy that does not match is removed.
bool isPackageFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.size() > 0 &&
           info.size() <= install_protocol::kMaxPackageBytes;
}

Status copyChecked(const QString& source, const QString& target, const QByteArray& expected) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return Status::packageMissing;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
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
        out.cancelWriting();
        return Status::hashMismatch;
    }
    return out.commit() ? kChecked : Status::badRequest;
}

// The system's package installer, started detached on the checked copy. apt-get is not told to
// say yes: an update that would also install or remove other packages is not carried out
// without the user seeing it.
bool handOver(const QString& package) {
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    const QString aptGet = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
    if (!pkexec.isEmpty() && !aptGet.isEmpty() &&
        QProcess::startDetached(pkexec, {aptGet, QStringLiteral("install"), package})) {
        return true;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return !opener.isEmpty() && QProcess::startDetached(opener, {package});
}

int install() {
    g_saved.clear();
    if (!g_request.set) {
        return Status::noRequest;
    }
    const Request request = g_request;
    g_request = Request();  // one request, one install
    if (!isSha256Hex(request.sha256) || request.saveDir.isEmpty()) {
        return Status::badRequest;
    }
    if (!isPackageFile(request.package)) {
        return Status::packageMissing;
    }
    if (!QDir().mkpath(request.saveDir)) {
        return Status::badRequest;
    }
    QFile::setPermissions(request.saveDir,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The copy is named by the hash (checked above): nothing of the request reaches the name.
    const QString copy =
        QDir(request.saveDir)
            .filePath(QStringLiteral("zent-update-") +
                      QString::fromLatin1(request.sha256.left(16)) + QStringLiteral(".deb"));
    const Status checked = copyChecked(request.package, copy, request.sha256);
    if (checked != kChecked) {
        return checked;
    }
    g_saved = copy.toStdString();
    return handOver(copy) ? Status::handedOver : Status::noInstaller;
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
