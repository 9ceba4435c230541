#pragma once

#include "host/engine_window.h"

namespace host {

class Output;
class ProcessTable;
class ServiceControl;

// The host's main window. It also carries the start-up's service and process checks, which use
// no state of a window.
class QivWindow final : public EngineWindow {
    Q_OBJECT
public:
    explicit QivWindow(const engine::EngineProject& project, SystemTheme* theme = nullptr)
        : EngineWindow(project, theme) {}

    // Whether the local service exists and runs; prints why not.
    static bool isServiceRunning(ServiceControl& services, Output& output);
    // Starts the local service, or creates it for the program file and starts it when it does
    // not exist; true when the start was accepted.
    static bool startOrCreateService(ServiceControl& services, const QString& programPath,
                                     Output& output);
    // Whether another process of this user runs a program of that name (letter case ignored):
    // another user's copy is no copy of ours.
    static bool isProcessRunning(const QString& programName, const ProcessTable& processes,
                                 Output& output);
};

}  // namespace host
