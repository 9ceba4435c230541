#pragma once

#include "host/service_control.h"

namespace host {

// Where no service manager runs: the service is its program file. It runs when a process runs
// that program (by file name); starting it launches the file detached; a missing file is a
// service that does not exist, and no program can be installed from here.
class ProcessServiceControl final : public ServiceControl {
public:
    ProcessServiceControl(QString programPath, ProcessTable& processes);

    int openManager(ManagerAccess access) override;
    int openService() override;
    Status queryStatus() override;
    bool start() override;
    int create(const QString& programPath) override;

private:
    QString programPath_;
    ProcessTable& processes_;
};

}  // namespace host
