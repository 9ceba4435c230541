#include "host/startup.h"

#include "host/host_output.h"
#include "host/instance_lock.h"
#include "host/qiv_window.h"
#include "host/repair_prompt.h"

namespace host {

int Startup::run() {
    const auto end = [this](int code) {
        output.flush();
        return code;
    };
    if (!QivWindow::isServiceRunning(services, output)) {
        switch (prompt.ask(RepairQuestion::forLanguage(languageId))) {
            case RepairPrompt::Answer::yes:
                if (!QivWindow::startOrCreateService(services, serviceProgram, output)) {
                    output.out(QStringLiteral("service is not running"));
                    return end(1);
                }
                break;
            case RepairPrompt::Answer::no:
                return end(1);
            case RepairPrompt::Answer::other:
                break;
        }
    }
    // The process table alone cannot settle two copies started together (each sees the other
    // and both refuse); the lock can, so it decides wherever it can be used. A copy that is
    // itself starting, or refusing, holds no lock and does not count.
    const InstanceLock::State lock = instance.acquire();
    if (lock == InstanceLock::State::taken ||
        (lock == InstanceLock::State::unavailable &&
         QivWindow::isProcessRunning(QLatin1String(kProcessName), processes, output))) {
        output.out(QStringLiteral("zent is alreay running"));
        return end(1);
    }
    if (!createMainWindow()) {
        return end(1);
    }
    output.flush();
    return end(runEventLoop());
}

}  // namespace host
