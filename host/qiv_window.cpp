/*
 * Reports on and starts the local service through ServiceControl, and looks for another running
 * copy in the process table. Both public service functions open the manager before they look the
 * service up. The check only prints what it finds, while the start function also installs a
 * service that does not exist. Nothing is kept here between calls, so the start function repeats
 * the open and the lookup.
 */
#include "host/qiv_window.h"

#include "host/host_output.h"
#include "host/process_table.h"
#include "host/service_control.h"
#include "host/startup.h"

#include <QFileInfo>

#include <unistd.h>

namespace host {
namespace {
const QString kCannotOpenManager = QStringLiteral("Failed to open Service Control Manager: ");

// Asks the manager to start the existing service.
bool startService(ServiceControl& services, Output& output) {
    if (!services.start()) {
        return false;
    }
    output.out(QStringLiteral("Service started successfully."));
    return true;
}
}  // namespace

bool QivWindow::isServiceRunning(ServiceControl& services, Output& output) {
    if (const int error = services.openManager(ServiceControl::ManagerAccess::connect)) {
        output.err(kCannotOpenManager + QString::number(error));
        return false;
    }
    // Every nonzero code prints this same line, so the output does not tell a missing service from
    // a refused lookup.
    if (services.openService() != 0) {
        output.err(QStringLiteral("Service is not found."));
        return false;
    }
    const ServiceControl::Status status = services.queryStatus();
    if (status.error != 0) {
        output.err(QStringLiteral("Failed to query service status: ") +
                   QString::number(status.error));
        return false;
    }
    if (status.running) {
        return true;
    }
    output.out(QStringLiteral("Service exists but is not running: ") + QLatin1String(kServiceName));
    return false;
}

bool QivWindow::startOrCreateService(ServiceControl& services, const QString& programPath,
                                     Output& output) {
    if (const int error = services.openManager(ServiceControl::ManagerAccess::connect)) {
        output.err(kCannotOpenManager + QString::number(error));
        return false;
    }
    const int lookup = services.openService();
    if (lookup == 0) {
        return startService(services, output);
    }
    // Only 1060 leads on to creation. Another code, such as 5 for denied access, does not show
    // that the service is missing, so nothing is created and no line is printed.
    if (lookup != syserr::serviceDoesNotExist) {
        return false;
    }
    output.out(QStringLiteral("Service does not exist. Creating service..."));
    // The first open asked only to connect, so starting an existing service needs no right to
    // install one.
    if (const int error = services.openManager(ServiceControl::ManagerAccess::connectAndCreate)) {
        output.err(kCannotOpenManager + QString::number(error));
        return false;
    }
    // The manager runs the file at the path it is given: never a bare name, which it would look
    // up in a folder of its own.
    if (const int error = services.create(QFileInfo(programPath).absoluteFilePath())) {
        output.err(QStringLiteral("Failed to create service: ") + QString::number(error));
        return false;
    }
    output.out(QStringLiteral("Service created successfully."));
    return startService(services, output);
}

bool QivWindow::isProcessRunning(const QString& programName, const ProcessTable& processes,
                                 Output& output) {
    const std::optional<bool> running = processes.isRunning(programName, ::getuid());
    // An unreadable table prints a line and then counts as no other copy found.
    if (!running) {
        output.err(QStringLiteral("EnumProcesses failed."));
        return false;
    }
    return *running;
}

}  // namespace host
