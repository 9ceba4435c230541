#include "app/main/body_library.h"

#include "app/shared/console.h"
#include "engine/app_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace body_library {
namespace {

// The folder this library was loaded from (data/ beside the program; a test's build folder).
QString ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&path), &info) == 0 || info.dli_fname == nullptr) {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
    }
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

Build fail(const QString& reason) {
    console::printLine(QStringLiteral("Cannot start the application: ") + reason);
    QCoreApplication::exit(1);
    return nullptr;
}

}  // namespace

QString path() {
    return QDir(ownFolder()).filePath(QLatin1String(kFileName));
}

Build load() {
    // Never unloaded: the library's objects live until the process ends.
    QLibrary library;
    engine::prepareAppLibrary(library, path());
    if (!library.load()) {
        return fail(library.errorString());
    }
    auto build = reinterpret_cast<Build>(library.resolve(kBuildSymbol));
    if (build == nullptr) {
        return fail(library.fileName() + QStringLiteral(" has no entry ") +
                    QLatin1String(kBuildSymbol));
    }
    return build;
}

}  // namespace body_library
