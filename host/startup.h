#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace host {

class InstanceLock;
class Output;
class ProcessTable;
class RepairPrompt;
class ServiceControl;

// Names the start-up checks for.
inline constexpr char kProcessName[] = "zent";          // another running copy of the host
inline constexpr char kServiceName[] = "zent service";  // the local service

// The host's start-up once the application object and the engine project exist: the local
// service check with the repair question, the single-instance check, the main window and the
// event loop. Every path prints its fixed lines, flushes both streams and answers the exit code.
//
// The single-instance check is the per-user lock: of copies started at the same moment exactly
// one takes it and runs, and it holds it until it ends. Only where the lock cannot be used does
// the process table decide, counting this user's processes only.
struct Startup {
    ServiceControl& services;
    QString serviceProgram;  // absolute path of the service's program file
    ProcessTable& processes;
    InstanceLock& instance;  // held from the check to the end of the run
    RepairPrompt& prompt;
    std::uint16_t languageId;  // the system's default UI language
    Output& output;
    std::function<bool()> createMainWindow;  // false: the window could not be created
    // Returns once the main window is destroyed, with the loop's exit code: 0, unless the
    // application ended the loop because it could not start (1).
    std::function<int()> runEventLoop;

    int run();
};

}  // namespace host
