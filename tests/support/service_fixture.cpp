/*
 * Runs the development service's server inside the test process, on a temporary data folder and
 * with keys made once per process. The constructor goes in a fixed order: certificates on disk,
 * environment variables naming them, state and call control, the server, and last the port file,
 * which needs the port the server got. State and call control are shared with the server, and a
 * restart hands the same two objects to the next one. Hooks on calls go to the call control, those
 * on open streams to the state.
 */
#include "tests/support/service_fixture.h"

#include "tools/devservice/call_control.h"
#include "tools/devservice/dev_server.h"
#include "tools/devservice/pki.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>
#include <stdexcept>

namespace testing_support {
namespace {

using devservice::pki::Pki;

// Generating keys is the slow part: one PKI serves every fixture of the process.
const Pki& processPki() {
    static const Pki pki = devservice::pki::generate();
    return pki;
}

// The usual name takes the certificate the PKI already holds. Another name gets one issued on
// first use and kept for the process, so a second fixture asking for it pays nothing; the lock
// covers the issuing too, so two threads cannot both make it.
devservice::pki::Identity serverIdentity(const QString& hostName) {
    if (hostName == QLatin1String("localhost")) {
        return processPki().server;
    }
    static std::mutex mutex;
    static std::map<QString, devservice::pki::Identity> issued;
    std::lock_guard lock(mutex);
    auto it = issued.find(hostName);
    if (it == issued.end()) {
        it = issued.emplace(hostName, devservice::pki::makeServerCertFor(processPki(), hostName))
                 .first;
    }
    return it->second;
}

// Quick steps: tests wait for them with waitUntil.
devservice::Timing fixtureTiming() {
    devservice::Timing timing;
    timing.tunnelStartMs = 100;
    timing.tunnelStopMs = 50;
    timing.orderCompleteMs = 200;
    timing.emailVerifyMs = 100;
    timing.downloadStepMs = 20;
    return timing;
}

// The number is cast unchecked, so it must be one of gRPC's own codes: 14, for example, becomes
// UNAVAILABLE.
grpc::Status statusOf(int code, const QString& message) {
    return grpc::Status(grpc::StatusCode(code), message.toStdString());
}

}  // namespace

ServiceFixture::ServiceFixture(bool writePortFile)
    : ServiceFixture(Options{writePortFile, QStringLiteral("localhost")}) {}

ServiceFixture::ServiceFixture(const Options& options) : options_(options) {
    if (!dir_.isValid()) {
        throw std::runtime_error("ServiceFixture: cannot make a temporary folder");
    }
    const QString certDir = QDir(dataDir()).filePath(QStringLiteral("certs"));
    QString error;
    if (!devservice::pki::write(processPki(), certDir, &error)) {
        throw std::runtime_error(error.toStdString());
    }
    const QList<QPair<QByteArray, QString>> env = {
        {"ZENT_SERVICE_DATA", dataDir()},
        {"ZENT_CLIENT_P12", QDir(certDir).filePath(QStringLiteral("client.p12"))},
        {"ZENT_ROOT_P12", QDir(certDir).filePath(QStringLiteral("root.p12"))},
    };
    for (const auto& [name, value] : env) {
        // One NUL byte marks a variable that was not set. No real value can contain NUL, so the
        // destructor can tell "unset" from "set but empty" and put back exactly what was there.
        savedEnv_.append({name, qEnvironmentVariableIsSet(name.constData())
                                    ? qgetenv(name.constData())
                                    : QByteArray(1, '\0')});
        qputenv(name.constData(), value.toUtf8());
    }
    // These values are matched to the option fields by position: a field inserted or moved there
    // shifts them. The counts below are set by name.
    DevServiceState::Options state{
        dataDir(),     fixtureTiming(), false, options_.offerUpdate, options_.keepPackages,
        options_.zones};
    state.products = options_.products;
    state.devices = options_.devices;
    state.notifications = options_.notifications;
    state_ = std::make_shared<DevServiceState>(state);
    control_ = std::make_shared<devservice::CallControl>();
    // Port 0 lets the system pick a free port, so fixtures in parallel test processes do not
    // collide. The number is known only once the server has started, hence the port file comes
    // after this.
    start(0);
    // The folder exists either way, as the service's would: a client can watch it before the
    // port file appears.
    QDir().mkpath(QFileInfo(portFilePath()).absolutePath());
    if (options_.writePortFile) {
        writePortFile();
    }
}

ServiceFixture::~ServiceFixture() {
    // The server goes first, since it works on the state and the call control. The environment is
    // put back last, and the data folder is removed after this body, when the members are
    // destroyed.
    server_.reset();
    state_.reset();
    for (const auto& [name, previous] : savedEnv_) {
        if (previous == QByteArray(1, '\0')) {
            qunsetenv(name.constData());
        } else {
            qputenv(name.constData(), previous);
        }
    }
}

void ServiceFixture::start(int port) {
    server_ = std::make_unique<devservice::DevServer>(
        devservice::DevServer::Options{state_, control_, serverIdentity(options_.serverCertName),
                                       processPki().root.certPem, port});
    QString error;
    if (!server_->start(&error)) {
        throw std::runtime_error("ServiceFixture: " + error.toStdString());
    }
}

QString ServiceFixture::dataDir() const {
    return dir_.path();
}

QString ServiceFixture::portFilePath() const {
    return devservice::portFilePath(dataDir());
}

int ServiceFixture::port() const {
    return server_ ? server_->port() : 0;
}

void ServiceFixture::writePortFile() {
    QString error;
    if (!devservice::writePortFile(dataDir(), port(), &error)) {
        throw std::runtime_error(error.toStdString());
    }
}

void ServiceFixture::restartOnNewPort() {
    const int previous = port();
    server_.reset();
    for (int attempt = 0; attempt < 10; ++attempt) {
        start(0);
        // The port just given up is free again and the system may hand it out once more. Such a
        // server is dropped and another started, because a client could not tell it from the old
        // address.
        if (port() != previous) {
            break;
        }
        server_.reset();
    }
    writePortFile();
}

void ServiceFixture::stop() {
    if (server_) {
        server_->stop();
    }
}

QStringList ServiceFixture::calls() const {
    QStringList out;
    for (const auto& record : control_->records()) {
        out.append(QString::fromStdString(record.method));
    }
    return out;
}

int ServiceFixture::callCount(const QString& method) const {
    return int(calls().count(method));
}

// Gives the recorded requests still serialized, in the order of the records; requests() in the
// header parses them into the type the test names. That keeps the call control's definition out of
// the header.
std::vector<QByteArray> ServiceFixture::requestBytes(const QString& method) const {
    std::vector<QByteArray> out;
    const std::string name = method.toStdString();
    for (const auto& record : control_->records()) {
        if (record.method == name) {
            out.push_back(record.request);
        }
    }
    return out;
}

void ServiceFixture::clearCalls() {
    control_->clearRecords();
}

void ServiceFixture::failNext(const QString& method, int code, const QString& message, int times) {
    control_->failNext(method.toStdString(), statusOf(code, message), times);
}

void ServiceFixture::clearFailures() {
    control_->clearFailures();
}

void ServiceFixture::hold(const QString& method) {
    control_->hold(method.toStdString());
}

void ServiceFixture::release(const QString& method) {
    control_->release(method.toStdString());
}

int ServiceFixture::openStreams(const QString& method) const {
    return state_->streams().count(method.toStdString());
}

void ServiceFixture::push(const QString& method, const google::protobuf::Message& message) {
    state_->publish(method.toStdString(), message);
}

// Ends the streams open now through the same finish() as failStreams; only the status differs.
void ServiceFixture::endStreams(const QString& method) {
    state_->streams().finish(method.toStdString(), grpc::Status::OK);
}

void ServiceFixture::failStreams(const QString& method, int code, const QString& message) {
    state_->streams().finish(method.toStdString(), statusOf(code, message));
}

void ServiceFixture::setQuiet(const QString& method, bool quiet) {
    control_->setQuiet(method.toStdString(), quiet);
}

DevServiceState& ServiceFixture::state() {
    return *state_;
}

}  // namespace testing_support
