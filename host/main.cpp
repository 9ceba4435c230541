#include "engine/engine_host.h"
#include "engine/engine_project.h"
#include "engine/plugin_registry.h"

#include <QApplication>
#include <QLibrary>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("diz.irozari"));
    QApplication::setApplicationName(QStringLiteral("Zent"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    const engine::EngineProject project = engine::EngineProject::fromProgramDir(
        QApplication::applicationDirPath(), QApplication::arguments().mid(1));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Zent"));
    window.setGeometry(10, 10, 1280, 720);
    auto* view = new QWidget(&window);
    view->setGeometry(window.rect());

    QLibrary library(project.aotLibraryPath);
    auto entry = reinterpret_cast<engine::AppEntry>(library.resolve(engine::kAppEntrySymbol));
    if (entry == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
        return 1;
    }
    engine::PluginRegistry plugins;
    engine::EngineHost host{view, &plugins, project, [&window] { window.show(); }};
    if (!entry(&host)) {
        return 1;
    }
    return QApplication::exec();
}
