#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The installer library that installs a downloaded client update (libqiv_manager.so, built by
// this project from installer/). It is loaded only when an update step reaches it, only from
// the program's own folder and only by its absolute path: a library of that name anywhere else
// (the working folder, the loader's search path) is never picked up.
namespace qiv_manager {

// <program folder>/libqiv_manager.so
QString libraryPath();
// Where the local service keeps the finished download of the package with this SHA-256:
// <service data>/update/<hash>.deb. Empty for a hash that is not 64 hex digits: a hash from
// the service never reaches a path unchecked.
QString packagePath(const QString& sha256);
// The user's own folder for the checked copy of a package (<cache>/update), always absolute.
QString saveDir();

// What the library is asked to install: the package, the SHA-256 its offer named, and where
// the checked copy is kept.
struct InstallRequest {
    QString package;
    QString sha256;
    QString saveDir;
};

enum class InstallResult {
    ran,             // RunInstall was called (its answer is in `answer`)
    libraryMissing,  // the library could not be loaded
    entryMissing,    // the library has no export RunInstall
};

struct InstallOutcome {
    InstallResult result = InstallResult::libraryMissing;
    bool answer = false;  // what RunInstall answered; only meaningful when it ran
    QString error;        // why it did not run
    // The library's own account (install_protocol::Status) when it gives one, and the checked
    // copy it kept.
    std::optional<int> status;
    QString savedPackage;
};

// Loads the library, hands it the request (when there is one and the library takes it), looks
// up `bool RunInstall()` and calls it, synchronously.
InstallOutcome runInstall(const InstallRequest& request = {});
// The same with the library at `library`.
InstallOutcome runInstallFrom(const QString& library, const InstallRequest& request);
// runInstall on a pool thread: reading and hashing a package never freezes the window. The
// library touches no object of the application.
QCoro::Task<InstallOutcome> runInstallInBackground(InstallRequest request);

}  // namespace qiv_manager
