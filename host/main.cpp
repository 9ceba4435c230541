// zent: checks the local service, refuses a second copy, and runs the application library in
// its main window until that window is destroyed.
#include "app/shared/consts.h"
#include "engine/engine_project.h"
#include "host/command_line.h"
#include "host/host_output.h"
#include "host/instance_lock.h"
#include "host/process_table.h"
#include "host/qiv_window.h"
#include "host/repair_prompt.h"
#include "host/service_control.h"
#include "host/startup.h"
#include "host/system_language.h"
#include "host/x11_images.h"

#include <QApplication>
#include <QFileInfo>
#include <QThreadPool>

int main(int argc, char** argv) {
    host::X11ImagesOverConnection x11Images;  // read as the application opens its display
    // The program's lines go to the console it was started from; there is nothing to attach.
    QApplication application(argc, argv);
    x11Images.release();
    QApplication::setOrganizationName(QStringLiteral("diz.irozari"));
    QApplication::setApplicationName(QStringLiteral("Zent"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    // The run ends when the main window is destroyed, not when the last window closes: the
    // window may be hidden to the tray while a dialog of the application closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's global thread pool is where Qt's raster painting splits its large fills and image
    // conversions, over one thread per core. For a window of this size that wins nothing that
    // shows, while each of those threads keeps its stack and memory arena for as long as it lives
    // (0.4 MB of the program's own memory in all). Work that may block has threads of its own.
    QThreadPool::globalInstance()->setMaxThreadCount(1);

    host::StdStreams output;
    // Declared before the window: the lock is released only after the window and the
    // application in it have ended, so a new copy never starts beside one still tearing down.
    host::InstanceLock instance(host::InstanceLock::defaultPath());
    const engine::EngineProject project = engine::EngineProject::fromProgramDir(
        QApplication::applicationDirPath(), host::readCommandLineArguments(argc, argv));
    host::QivWindow window(project);

    host::ProcessTable processes;
    const QString serviceProgram = QFileInfo(settings::serviceProgram()).absoluteFilePath();
    const QString manager = settings::serviceManager();
    std::unique_ptr<host::ServiceControl> services =
        host::makeServiceControl(manager, serviceProgram, processes);
    if (services == nullptr) {
        output.err(QStringLiteral("Unknown service manager \"%1\" in ZENT_SERVICE_MANAGER: "
                                  "use systemd or process")
                       .arg(manager));
        output.flush();
        return 1;
    }
    host::MessageBoxRepairPrompt prompt;

    host::Startup startup{
        *services,
        serviceProgram,
        processes,
        instance,
        prompt,
        host::systemDefaultUiLanguage(),
        output,
        [&window] {
            if (!window.create(QStringLiteral("Zent"), QPoint(10, 10), QSize(1280, 720))) {
                return false;
            }
            window.setQuitWhenClosed(true);
            return true;
        },
        [] { return QApplication::exec(); },
    };
    return startup.run();
}
