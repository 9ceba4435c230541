/*
 * Chooses the service manager implementation by the name in the settings, with a look at the
 * running system when that name is empty.
 */
#include "host/service_control.h"

#include "host/process_service_control.h"
#include "host/systemd_service_control.h"

#include <QFileInfo>

namespace host {

bool systemdRuns() {
    return QFileInfo(QStringLiteral("/run/systemd/system")).isDir();
}

std::unique_ptr<ServiceControl> makeServiceControl(const QString& manager,
                                                   const QString& programPath,
                                                   ProcessTable& processes) {
    QString kind = manager;
    // Detection happens only for an empty name; an explicit "systemd" is taken even where systemd
    // does not run.
    if (kind.isEmpty()) {
        kind = systemdRuns() ? QStringLiteral("systemd") : QStringLiteral("process");
    }
    if (kind == QLatin1String("systemd")) {
        return std::make_unique<SystemdServiceControl>(programPath);
    }
    if (kind == QLatin1String("process")) {
        return std::make_unique<ProcessServiceControl>(programPath, processes);
    }
    // Names are compared exactly, so "Systemd" ends here too.
    return nullptr;
}

}  // namespace host
