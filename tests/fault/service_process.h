#pragma once

// The stand-in service as a process of its own, for the fault suite: started on a data folder,
// killed without warning (SIGKILL) and started again; its output (one line per call) tells which
// calls and streams each run of it has seen.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

#include <memory>
#include <optional>

namespace fault {

class ServiceProcess {
public:
    // program: the zent-devservice file; dataDir: its data folder (PKI and port file below it).
    ServiceProcess(QString program, QString dataDir);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts a new run and waits (bounded) until it announced its port. False when it did not.
    bool start(const QStringList& extraArguments = {});
    // SIGKILL (or the signal given, such as SIGTERM for an orderly end), then waits until the
    // process is gone. The port file stays as the run left it.
    void kill(int signal = SIGKILL);
    bool running() const;

    int port() const { return port_; }
    // Milliseconds on the suite's clock when this run announced its port.
    qint64 readyAtMs() const { return readyAtMs_; }
    // Streams and calls this run accepted (a call the service refused is not counted).
    int accepted(const QString& method) const;
    // Streams and calls of every method this run accepted.
    int acceptedAll() const;
    QStringList lines() const { return lines_; }

    QString dataDir() const { return dataDir_; }
    QString portFile() const;
    QString certFile(const QString& name) const;

    // The suite's clock.
    static qint64 nowMs();

private:
    void takeOutput();

    QString program_;
    QString dataDir_;
    std::unique_ptr<QProcess> process_;
    QByteArray pending_;
    QStringList lines_;
    int port_ = 0;
    qint64 readyAtMs_ = 0;
};

// Sets environment variables for as long as it lives, and restores them after.
class EnvScope {
public:
    EnvScope() = default;
    ~EnvScope();
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;
    void set(const char* name, const QString& value);

private:
    QList<QPair<QByteArray, std::optional<QByteArray>>> saved_;
};

// What /proc/self/status says of this process.
struct ProcessFootprint {
    int threads = 0;
    qint64 rssKb = 0;
    static ProcessFootprint now();
};

}  // namespace fault
