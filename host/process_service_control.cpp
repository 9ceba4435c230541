#include "host/process_service_control.h"

#include "host/process_table.h"

#include <QFileInfo>
#include <QProcess>

namespace host {

ProcessServiceControl::ProcessServiceControl(QString programPath, ProcessTable& processes)
    : programPath_(std::move(programPath)), processes_(processes) {}

int ProcessServiceControl::openManager(ManagerAccess) {
    return 0;
}

int ProcessServiceControl::openService() {
    const QFileInfo program(programPath_);
    return program.isFile() && program.isExecutable() ? 0 : syserr::serviceDoesNotExist;
}

ServiceControl::Status ProcessServiceControl::queryStatus() {
    const std::optional<bool> running = processes_.isRunning(QFileInfo(programPath_).fileName());
    if (!running) {
        return {syserr::accessDenied, false};
    }
    return {0, *running};
}

bool ProcessServiceControl::start() {
    // A service writes nothing to the console of whoever started it.
    QProcess process;
    process.setProgram(programPath_);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

int ProcessServiceControl::create(const QString&) {
    // The service is the program file itself; without it there is nothing to install.
    return syserr::fileNotFound;
}

}  // namespace host
