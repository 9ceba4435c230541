// Runs the application library in the host's own main window (the host's window class, plug-ins
// and teardown), waits until the desktop frame stands and saves a picture: the screenshots of
// the README. With --theme dark the frame is shown in the dark theme, chosen as the theme page
// chooses it; the app gives it only to a paid user, so the service must start with one (--paid).
// With --screen the picture is taken from the screen around the window, as the window system
// shows it (under a window manager, with or without a compositor), instead of from the widgets.

#include "app/pages/controllers/home_controller.h"
#include "app/shared/app_context.h"
#include "app/shared/prefs_store.h"
#include "app/theme/theme_manager.h"
#include "engine/engine_project.h"
#include "host/qiv_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {
// The window as the screen shows it, with a margin of the desktop around it.
QPixmap grabFromScreen(const QWidget& window) {
    constexpr int kMargin = 24;
    QScreen* screen = window.screen();
    const QRect area =
        window.frameGeometry().adjusted(-kMargin, -kMargin, kMargin, kMargin) & screen->geometry();
    return screen->grabWindow(0, area.x() - screen->geometry().x(),
                              area.y() - screen->geometry().y(), area.width(), area.height());
}
}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("diz.irozari"));
    QApplication::setApplicationName(QStringLiteral("Zent"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setQuitOnLastWindowClosed(false);  // as the host: the timers below end the run

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("theme"), QStringLiteral("light or dark"),
                      QStringLiteral("theme"), QStringLiteral("light")});
    parser.addOption(
        {QStringLiteral("out"), QStringLiteral("the PNG file to write"), QStringLiteral("file")});
    parser.addOption({QStringLiteral("page"), QStringLiteral("the page index to show"),
                      QStringLiteral("index"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("wait"), QStringLiteral("milliseconds to wait for the frame"),
                      QStringLiteral("ms"), QStringLiteral("5000")});
    parser.addOption({QStringLiteral("screen"),
                      QStringLiteral("take the picture from the screen, as the window system "
                                     "shows the window")});
    parser.process(application);
    if (!parser.isSet(QStringLiteral("out"))) {
        std::fprintf(stderr, "zent_screenshot: --out FILE is required\n");
        return 2;
    }
    const bool dark = parser.value(QStringLiteral("theme")) == QLatin1String("dark");

    engine::EngineProject project =
        engine::EngineProject::fromProgramDir(QApplication::applicationDirPath(), {});
    // The host's window loads the application library this program links, so the controllers
    // below are the running app's, and ends it the host's way: the view with the app's screens
    // first, then the plug-ins and their registry. The assets are data/'s, as the program's.
    project.aotLibraryPath = QStringLiteral(ZENT_LINKED_APP_LIBRARY);
    host::QivWindow window(project);
    if (!window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "zent_screenshot: the application could not be started\n");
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
    const bool fromScreen = parser.isSet(QStringLiteral("screen"));
    QTimer::singleShot(wait, [&] {
        const QPixmap picture = fromScreen ? grabFromScreen(window) : window.grab();
        const bool saved = picture.save(parser.value(QStringLiteral("out")), "PNG");
        QApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
