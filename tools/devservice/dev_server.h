#pragma once

// The stand-in service's gRPC server: TLS on a loopback port, the client's certificate required
// and verified against the test root, and the port announced in the port file.

#include "tools/devservice/call_control.h"
#include "tools/devservice/pki.h"
#include "tools/devservice/state.h"

#include <QString>

#include <memory>

namespace grpc {
class Server;
}

namespace devservice {

class ApiService;

class DevServer {
public:
    struct Options {
        std::shared_ptr<DevServiceState> state;
        std::shared_ptr<CallControl> control;
        pki::Identity identity;    // the server's certificate and key
        QByteArray clientRootPem;  // the authority client certificates must lead to
        int port = 0;              // 0: any free port
    };

    explicit DevServer(Options options);
    ~DevServer();  // stops
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Listens on 127.0.0.1; false with a reason when it cannot.
    bool start(QString* error = nullptr);
    // Ends the open streams and the held calls (UNAVAILABLE), then shuts the server down.
    void stop();
    int port() const { return port_; }

private:
    Options options_;
    std::unique_ptr<ApiService> service_;
    std::unique_ptr<grpc::Server> server_;
    int port_ = 0;
};

// <dataDir>/assets/rt/socks/f, where the client looks for the port.
QString portFilePath(const QString& dataDir);
// Writes the port in decimal, atomically (a reader never sees half a file).
bool writePortFile(const QString& dataDir, int port, QString* error = nullptr);

}  // namespace devservice
