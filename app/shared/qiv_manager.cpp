/*
 * Works out the paths an update step needs and runs the installer library through entry points
 * looked up by name at run time. Both runInstall and runInstallInBackground end in runInstallFrom,
 * which checks the file, loads it, hands over the request, calls RunInstall and only then asks for
 * the status and the saved copy. What happened comes back as an InstallOutcome, and a step that
 * fails ends the run early with its error text.
 */
#include "app/shared/qiv_manager.h"

#include "app/shared/blocking_work.h"
#include "app/shared/consts.h"
#include "installer/install_protocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QLibrary>
#include <QPromise>
#include <QRegularExpression>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace qiv_manager {

QString libraryPath() {
    return QDir(settings::programDir()).absoluteFilePath(QStringLiteral("libqiv_manager.so"));
}

QString packagePath(const QString& sha256) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!form.match(sha256).hasMatch()) {
        return QString();
    }
    // Lower case gives one file name per hash, however the hash was written.
    return QDir(settings::serviceDataDir())
        .filePath(QStringLiteral("update/") + sha256.toLower() + QStringLiteral(".deb"));
}

QString saveDir() {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (QDir::isRelativePath(cache)) {
        // Qt hands back a relative XDG_CACHE_HOME as it is; such a value is invalid and to be
        // ignored, so the default cache folder stands in (with Qt's organisation and
        // application folders below it).
        cache = QDir::home().filePath(QStringLiteral(".cache"));
        // Empty names are skipped: with home /home/u, no organisation and the application "app",
        // the folder becomes /home/u/.cache/app.
        for (const QString& part :
             {QCoreApplication::organizationName(), QCoreApplication::applicationName()}) {
            if (!part.isEmpty()) {
                cache = QDir(cache).filePath(part);
            }
        }
    }
    return QDir(cache).filePath(QStringLiteral("update"));
}

InstallOutcome runInstallFrom(const QString& path, const InstallRequest& request) {
    // The outcome starts as libraryMissing, so the two early returns below set just the error
    // text.
    InstallOutcome outcome;
    // QLibrary would try other file names and the loader's search path for a name it cannot
    // open as given; only the file named here may ever be loaded.
    if (!QFileInfo(path).isFile()) {
        outcome.error = QStringLiteral("no installer library at ") + path;
        return outcome;
    }
    // QLibrary does not unload when this object ends; without a call to unload() the library stays
    // in the process.
    QLibrary library(path);
    if (!library.load()) {
        outcome.error = library.errorString();
        return outcome;
    }
    using RunInstallFn = bool (*)();
    auto entry = reinterpret_cast<RunInstallFn>(library.resolve("RunInstall"));
    if (entry == nullptr) {
        outcome.result = InstallResult::entryMissing;
        outcome.error = library.errorString();
        return outcome;
    }
    using RequestFn = void (*)(const char*, const char*, const char*);
    using StatusFn = int (*)();
    using SavedFn = const char* (*)();
    // These three exports are optional: a null pointer skips its step, while a missing RunInstall
    // ends the call above.
    auto giveRequest =
        reinterpret_cast<RequestFn>(library.resolve(install_protocol::kRequestEntry));
    auto status = reinterpret_cast<StatusFn>(library.resolve(install_protocol::kStatusEntry));
    auto saved = reinterpret_cast<SavedFn>(library.resolve(install_protocol::kSavedPackageEntry));
    if (giveRequest != nullptr && !request.package.isEmpty()) {
        // The byte arrays end with this block, before RunInstall is called, so the pointers are
        // good only during giveRequest; whatever the library needs later it must copy there.
        const QByteArray package = request.package.toUtf8();
        const QByteArray hash = request.sha256.toUtf8();
        const QByteArray folder = request.saveDir.toUtf8();
        giveRequest(package.constData(), hash.constData(), folder.constData());
    }
    outcome.result = InstallResult::ran;
    outcome.answer = entry();
    if (status != nullptr) {
        outcome.status = status();
    }
    if (saved != nullptr && saved() != nullptr) {
        // fromUtf8 copies the bytes, so the outcome does not depend on the library's buffer.
        outcome.savedPackage = QString::fromUtf8(saved());
    }
    return outcome;
}

InstallOutcome runInstall(const InstallRequest& request) {
    return runInstallFrom(libraryPath(), request);
}

QCoro::Task<InstallOutcome> runInstallInBackground(InstallRequest request) {
    // A QPromise cannot be copied; the shared pointer lets the task hold it and keeps it alive
    // until the result is delivered.
    auto promise = std::make_shared<QPromise<InstallOutcome>>();
    QFuture<InstallOutcome> done = promise->future();
    promise->start();
    const QString library = libraryPath();  // read here: the program's folder is the GUI's
    blocking_work::start([promise, library, request] {
        // The result goes in before finish(), which is what lets the awaiting coroutine go on and
        // read it.
        promise->addResult(runInstallFrom(library, request));
        promise->finish();
    });
    co_return co_await done;
}

}  // namespace qiv_manager
