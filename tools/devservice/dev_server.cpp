/*
 * Builds one gRPC server with mutual TLS on loopback, takes it down again, and writes a port
 * number to the file clients read. State and call control are shared with the caller, and start
 * and stop flip the control's accepting flag. With port 0 the real number is known only after
 * start succeeds, so writePortFile has to come after it.
 */
#include "tools/devservice/dev_server.h"

#include "tools/devservice/api_service.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>

#include <chrono>

namespace devservice {

DevServer::DevServer(Options options) : options_(std::move(options)) {}

DevServer::~DevServer() {
    stop();
}

bool DevServer::start(QString* error) {
    stop();
    grpc::SslServerCredentialsOptions tls(
        GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
    tls.pem_root_certs = options_.clientRootPem.toStdString();
    tls.pem_key_cert_pairs.push_back(
        {options_.identity.keyPem.toStdString(), options_.identity.certPem.toStdString()});

    service_ = std::make_unique<ApiService>(options_.state, options_.control);
    options_.control->setAccepting(true);
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:" + std::to_string(options_.port),
                             grpc::SslServerCredentials(tls), &port);
    builder.RegisterService(service_.get());
    server_ = builder.BuildAndStart();
    // BuildAndStart fills in port, so a null server or a port still at 0 means the bind failed.
    // The server goes before the service in both teardowns because it keeps a raw pointer to it.
    if (!server_ || port == 0) {
        server_.reset();
        service_.reset();
        if (error) {
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1").arg(options_.port);
        }
        return false;
    }
    port_ = port;
    return true;
}

void DevServer::stop() {
    if (!server_) {
        return;
    }
    // Nothing may stay unfinished: the server waits for every call it started to end.
    options_.control->setAccepting(false);
    options_.state->streams().finishAll(
        grpc::Status(grpc::StatusCode::UNAVAILABLE, "service stopping"));
    // Calls still running after 500 ms are cancelled, and Shutdown returns only when their
    // handlers have ended, which lets the service be freed next.
    server_->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(500));
    server_.reset();
    service_.reset();
    port_ = 0;
}

QString portFilePath(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("assets/rt/socks/f"));
}

bool writePortFile(const QString& dataDir, int port, QString* error) {
    const QString path = portFilePath(dataDir);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Nothing replaces the old file until commit, so a failed step leaves the previous port file
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(port)) < 0 ||
        !file.commit()) {
        if (error) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}

}  // namespace devservice
