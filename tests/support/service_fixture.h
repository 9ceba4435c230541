#pragma once

// The stand-in local service inside a test process: the real gRPC server over real TLS, with hooks
// to record requests, inject failures, hold replies and drive the server streams.

#include "tools/devservice/state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <google/protobuf/message.h>

#include <memory>

namespace devservice {
class CallControl;
class DevServer;
}  // namespace devservice

namespace testing_support {

using devservice::DevServiceState;

class ServiceFixture {
public:
    struct Options {
        // Without it the port file is not written (tests of the "not yet read" paths).
        bool writePortFile = true;
        // The name the server's certificate is issued for; any other than "localhost" makes the
        // client's TLS handshake fail.
        QString serverCertName = QStringLiteral("localhost");
        // The service publishes a version newer than the installed one (the tests of the
        // update offer count on it).
        bool offerUpdate = true;
        // A finished download leaves its package in the data folder (<data>/update/<hash>.deb),
        // for the tests of the installer library; without it no test ever hands a package on.
        bool keepPackages = false;
        // How many zones the service lists (0: the demo's own; more: made-up ones follow).
        int zones = 0;
        // Likewise: plans on sale, devices of the first account (this computer first) and
        // notifications; 0 keeps the demo's own.
        int products = 0;
        int devices = 0;
        int notifications = 0;
    };

    // Makes a temporary data folder, generates the PKI (cached per process: generating keys is
    // slow), starts the service on a free loopback port and writes the port file
    // <data>/assets/rt/socks/f. Sets for this process: ZENT_SERVICE_DATA, ZENT_CLIENT_P12,
    // ZENT_ROOT_P12 (restored in the destructor).
    explicit ServiceFixture(bool writePortFile = true);
    explicit ServiceFixture(const Options& options);
    ~ServiceFixture();
    ServiceFixture(const ServiceFixture&) = delete;
    ServiceFixture& operator=(const ServiceFixture&) = delete;

    QString dataDir() const;
    QString portFilePath() const;
    int port() const;         // 0 while stopped
    void writePortFile();     // (re)writes the current port, atomically
    void restartOnNewPort();  // stops, starts on another port, rewrites the port file
    void stop();              // stops serving (calls then fail UNAVAILABLE)

    // Every request, in arrival order: method name (e.g. "GetUser") and the request message.
    QStringList calls() const;
    int callCount(const QString& method) const;
    template <class Req>
    QList<Req> requests(const QString& method) const;  // copies of the requests
    void clearCalls();

    // Errors: the next `times` calls of method fail with this gRPC status code and message text
    // (times = -1: until cleared). For streams, the call fails at open.
    void failNext(const QString& method, int code, const QString& message, int times = 1);
    void clearFailures();

    // Holding: calls of method wait (unanswered) until released. A held stream opens (and
    // counts in openStreams) only when released.
    void hold(const QString& method);
    void release(const QString& method);

    // Server streams (WatchTunnelStatus, WatchPrefs, ... by method name):
    int openStreams(const QString& method) const;
    void push(const QString& method,
              const google::protobuf::Message& message);                        // every open stream
    void endStreams(const QString& method);                                     // finish OK
    void failStreams(const QString& method, int code, const QString& message);  // finish with error
    // A quiet stream sends nothing by itself: no current value when it opens, no download
    // progress; only what the test pushes. Streams are not quiet by default.
    void setQuiet(const QString& method, bool quiet = true);

    // The in-memory demo state, for arranging scenes (users, tunnel state, zones, prefs, ...).
    // Its steps are quick here (tunnel up after 100 ms, down after 50 ms, an order paid after
    // 200 ms, download progress every 20 ms); state().setTiming() changes them.
    DevServiceState& state();

private:
    std::vector<QByteArray> requestBytes(const QString& method) const;
    void start(int port);

    Options options_;
    QTemporaryDir dir_;
    std::shared_ptr<DevServiceState> state_;
    std::shared_ptr<devservice::CallControl> control_;
    std::unique_ptr<devservice::DevServer> server_;
    QList<QPair<QByteArray, QByteArray>> savedEnv_;  // name, previous value ("\0" = unset)
};

template <class Req>
QList<Req> ServiceFixture::requests(const QString& method) const {
    QList<Req> out;
    for (const QByteArray& bytes : requestBytes(method)) {
        Req request;
        request.ParseFromArray(bytes.constData(), int(bytes.size()));
        out.append(request);
    }
    return out;
}

}  // namespace testing_support
