// Runs the application library in a window the way the host does, with the host's plug-ins,
// waits until the desktop frame stands and saves a picture of the window: the screenshots of
// the README. With --theme dark the frame is shown in the dark theme, chosen as the theme page
// chooses it; the app gives it only to a paid user, so the service must start with one (--paid).

#include "app/main/init_controller.h"
#include "app/pages/controllers/home_controller.h"
#include "app/shared/app_context.h"
#include "app/shared/prefs_store.h"
#include "app/theme/theme_manager.h"
#include "engine/engine_host.h"
#include "engine/engine_project.h"
#include "engine/plugin_registry.h"
#include "host/plugins/native_plugins.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

extern "C" bool zent_app_entry(engine::EngineHost* host);

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("diz.irozari"));
    QApplication::setApplicationName(QStringLiteral("Zent"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("theme"), QStringLiteral("light or dark"),
                      QStringLiteral("theme"), QStringLiteral("light")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("the PNG file to write"), QStringLiteral("file")});
    parser.addOption({QStringLiteral("page"), QStringLiteral("the page index to show"),
                      QStringLiteral("index"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("wait"), QStringLiteral("milliseconds to wait for the frame"),
                      QStringLiteral("ms"), QStringLiteral("5000")});
    parser.process(application);
    if (!parser.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "zent_screenshot: --out FILE is required\n");
        return 2;
    }
    const bool dark = parser.value(QStringLiteral("theme")) == QLatin1String("dark");

    const engine::EngineProject project =
        engine::EngineProject::fromProgramDir(QApplication::applicationDirPath(), {});
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zent"));
    window.resize(1280, 720);
    auto* view = new QWidget(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    view->setGeometry(window.rect());  // as the host's view, it fills the window from the start
    host::NativePlugins plugins(&window, QDir(QApplication::applicationDirPath()).filePath("data"));
    engine::PluginRegistry registry;
    plugins.registerWith(registry);
    engine::EngineHost host{view, &registry, project, [&window] { window.show(); }};
    if (!zent_app_entry(&host)) {
        return 1;
    }

    const int wait = parser.value(QStringLiteral("wait")).toInt();
    QTimer::singleShot(wait / 3, [&] {
        controller<HomeController>().pageIndex.set(parser.value(QStringLiteral("page")).toInt());
    });
    if (dark) {
        QTimer::singleShot(2 * wait / 3, [] {
            PrefsStore* prefs = AppContext::current().prefs();
            if (prefs != nullptr) {
                prefs->setString(QStringLiteral("isAutoTheme"), QStringLiteral("manual"));
                prefs->setBool(QStringLiteral("isdark"), true);
            }
            ThemeManager().toggleTheme();
        });
    }
    QTimer::singleShot(wait, [&] {
        const bool saved = window.grab().save(parser.value(QStringLiteral("out")), "PNG");
        QApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
