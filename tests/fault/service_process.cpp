/*
 * Runs a service program as a child process and turns its merged output into a list of lines, from
 * which the announced port and the accepted calls are read. A start ends the previous run, clears
 * what was gathered from it, launches the program and waits for the port line. Output reaches the
 * list through one routine, called both by the ready-read signal and once more when a run is
 * ended. Two helpers stand apart from this: one undoes environment changes on destruction, the
 * other samples this process's thread count and resident memory.
 */
#include "tests/fault/service_process.h"

#include "tests/support/test_env.h"
#include "tools/devservice/dev_server.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>

namespace fault {

namespace {
QElapsedTimer& suiteClock() {
    // Starts at the first call, so times from it only mean something relative to each other within
    // this process.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}
}  // namespace

ServiceProcess::ServiceProcess(QString program, QString dataDir)
    : program_(std::move(program)), dataDir_(std::move(dataDir)) {}

ServiceProcess::~ServiceProcess() {
    kill();
}

qint64 ServiceProcess::nowMs() {
    return suiteClock().elapsed();
}

QString ServiceProcess::portFile() const {
    return devservice::portFilePath(dataDir_);
}

QString ServiceProcess::certFile(const QString& name) const {
    return QDir(dataDir_).filePath(QStringLiteral("certs/") + name);
}

bool ServiceProcess::start(const QStringList& extraArguments) {
    // Must come before the clearing: ending the old run still appends its last output to lines_.
    kill();
    lines_.clear();
    pending_.clear();
    port_ = 0;
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process_.get(), &QProcess::readyReadStandardOutput, [this] { takeOutput(); });
    process_->start(program_, QStringList{QStringLiteral("--data"), dataDir_,
                                          QStringLiteral("--tunnel-delay"), QStringLiteral("50")} +
                                  extraArguments);
    if (!process_->waitForStarted(5000)) {
        return false;
    }
    static const QRegularExpression listening(
        QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    const bool listeningOrEnded = testing_support::waitUntil(
        [&] {
            for (const QString& line : lines_) {
                const auto match = listening.match(line);
                if (match.hasMatch()) {
                    port_ = match.captured(1).toInt();
                    return true;
                }
            }
            // An early exit ends the wait at once; port_ is then still 0, so start() returns
            // false.
            return process_->state() == QProcess::NotRunning;
        },
        10000);
    readyAtMs_ = nowMs();
    return listeningOrEnded && port_ > 0;
}

void ServiceProcess::kill(int signal) {
    if (!process_) {
        return;
    }
    if (process_->state() != QProcess::NotRunning) {
        ::kill(pid_t(process_->processId()), signal);
        process_->waitForFinished(5000);
    }
    // Collects the last output before the process object goes. lines_ and port_ outlive the run,
    // so both can still be asked for until the next start().
    takeOutput();
    process_.reset();
}

bool ServiceProcess::running() const {
    return process_ && process_->state() == QProcess::Running;
}

int ServiceProcess::accepted(const QString& method) const {
    // Compares whole lines, so a longer method name with the same beginning is not counted.
    return int(lines_.count(QStringLiteral("call ") + method));
}

int ServiceProcess::acceptedAll() const {
    return int(std::count_if(lines_.cbegin(), lines_.cend(), [](const QString& line) {
        return line.startsWith(QLatin1String("call "));
    }));
}

void ServiceProcess::takeOutput() {
    if (!process_) {
        return;
    }
    pending_ += process_->readAll();
    qsizetype end = 0;
    // An unfinished last line stays in pending_: "call A\ncal" yields "call A" and keeps "cal" for
    // the next read.
    while ((end = pending_.indexOf('\n')) >= 0) {
        lines_ << QString::fromUtf8(pending_.left(end)).trimmed();
        pending_.remove(0, end + 1);
    }
}

EnvScope::~EnvScope() {
    // Newest first, so a name set twice ends at its oldest saved value.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second) {
            qputenv(it->first.constData(), *it->second);
        } else {
            qunsetenv(it->first.constData());
        }
    }
}

void EnvScope::set(const char* name, const QString& value) {
    // An unset variable is saved as nullopt, apart from an empty one, so that it is unset again
    // later.
    saved_.append({QByteArray(name), qEnvironmentVariableIsSet(name)
                                         ? std::optional<QByteArray>(qgetenv(name))
                                         : std::nullopt});
    qputenv(name, value.toUtf8());
}

ProcessFootprint ProcessFootprint::now() {
    ProcessFootprint out;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return out;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:\t  5120 kB" becomes "VmRSS:", "5120", "kB", giving rssKb 5120.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) {
            continue;
        }
        if (parts[0] == "Threads:") {
            out.threads = parts[1].toInt();
        } else if (parts[0] == "VmRSS:") {
            out.rssKb = parts[1].toLongLong();
        }
    }
    return out;
}

}  // namespace fault
