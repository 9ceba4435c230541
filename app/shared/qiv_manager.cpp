#include "app/shared/qiv_manager.h"

#include "app/shared/consts.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace qiv_manager {

QString libraryPath() {
    return QDir(settings::programDir()).absoluteFilePath(QStringLiteral("libqiv_manager.so"));
}

InstallOutcome runInstall() {
    InstallOutcome outcome;
    const QString path = libraryPath();
    // QLibrary would try other file names and the loader's search path for a name it cannot
    // open as given; only the file in the program's folder may ever be loaded.
    if (!QFileInfo(path).isFile()) {
        outcome.error = QStringLiteral("no installer library at ") + path;
        return outcome;
    }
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
    outcome.result = InstallResult::ran;
    outcome.answer = entry();
    return outcome;
}

}  // namespace qiv_manager
