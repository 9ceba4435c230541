#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

namespace engine {

// What the host hands the engine: where the packaged assets and the application library lie,
// and the words of the command line after the program name.
struct EngineProject {
    QString assetsPath;
    QString icuDataPath;
    QString aotLibraryPath;
    QStringList entryArguments;

    // The project as it is laid out beside the program: everything under the folder "data".
    static EngineProject fromProgramDir(const QString& programDir, const QStringList& arguments) {
        const QString data = QDir(programDir).filePath(QStringLiteral("data"));
        EngineProject project;
        project.assetsPath = QDir(data).filePath(QStringLiteral("assets"));
        project.icuDataPath = QDir(data).filePath(QStringLiteral("icudtl.dat"));
        project.aotLibraryPath = QDir(data).filePath(QStringLiteral("app.so"));
        project.entryArguments = arguments;
        return project;
    }
};

}  // namespace engine
