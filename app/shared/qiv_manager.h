#pragma once

#include <QString>

// The maker's support library that installs a downloaded client update. It is loaded only
// when an update step reaches it, only from the program's own folder and only by its absolute
// path: a library of that name anywhere else (the working folder, the loader's search path)
// is never picked up.
namespace qiv_manager {

// <program folder>/libqiv_manager.so
QString libraryPath();

enum class InstallResult {
    ran,             // RunInstall was called (its answer is in `answer`)
    libraryMissing,  // the library could not be loaded
    entryMissing,    // the library has no export RunInstall
};

struct InstallOutcome {
    InstallResult result = InstallResult::libraryMissing;
    bool answer = false;  // what RunInstall answered; only meaningful when it ran
    QString error;        // why it did not run
};

// Loads the library, looks up `bool RunInstall()` and calls it, synchronously.
InstallOutcome runInstall();

}  // namespace qiv_manager
