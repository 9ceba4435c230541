#pragma once

#include <QString>

#include <memory>

namespace host {

class ProcessTable;

// System error codes the start-up reports, numbered as the service manager of the original
// platform numbers them, so the printed lines read the same everywhere.
namespace syserr {
inline constexpr int fileNotFound = 2;
inline constexpr int accessDenied = 5;
inline constexpr int generalFailure = 31;
inline constexpr int invalidName = 123;
inline constexpr int serviceDoesNotExist = 1060;
inline constexpr int serverUnavailable = 1722;
}  // namespace syserr

// The local service as the host sees it: a small service manager with one service in it.
// Every call answers 0 or one of the codes above; the start-up decides what to print.
class ServiceControl {
public:
    enum class ManagerAccess { connect, connectAndCreate };
    struct Status {
        int error = 0;
        bool running = false;
    };

    virtual ~ServiceControl() = default;
    // Opens the manager with the rights the next steps need.
    virtual int openManager(ManagerAccess access) = 0;
    // Finds the service; serviceDoesNotExist when there is none.
    virtual int openService() = 0;
    virtual Status queryStatus() = 0;
    // Asks the manager to start the service; true when the request was accepted.
    virtual bool start() = 0;
    // Installs the service for the program file (an absolute path).
    virtual int create(const QString& programPath) = 0;
};

// The service manager the settings name ("systemd", "process", or empty: systemd where it runs,
// else process), over the service program of the settings. Answers null for an unknown name.
std::unique_ptr<ServiceControl> makeServiceControl(const QString& manager,
                                                   const QString& programPath,
                                                   ProcessTable& processes);

// Whether systemd manages this machine (the test systemd's own tools use).
bool systemdRuns();

}  // namespace host
