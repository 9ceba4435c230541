#include "app/shared/channel.h"

#include "app/shared/certificates.h"
#include "app/shared/console.h"

#include <QFile>

#include <grpcpp/create_channel.h>
#include <grpcpp/support/channel_arguments.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace std::chrono_literals;

ClientCertificateChannelCredentials::ClientCertificateChannelCredentials(
    QByteArray trustedRoot_, QByteArray certificateChain_, QByteArray privateKey_)
    : certificateChain(std::move(certificateChain_)),
      privateKey(std::move(privateKey_)),
      trustedRoot(std::move(trustedRoot_)) {}

std::shared_ptr<grpc::ChannelCredentials> ClientCertificateChannelCredentials::securityContext()
    const {
    const cert::PemBundle root = cert::pkcs12ToPem(trustedRoot);
    const cert::PemBundle chain = cert::pkcs12ToPem(certificateChain);
    const cert::PemBundle key =
        privateKey == certificateChain ? chain : cert::pkcs12ToPem(privateKey);
    if (key.privateKey.isEmpty()) {
        throw cert::CertificateError("the client certificate bundle holds no private key");
    }
    grpc::SslCredentialsOptions options;
    // The system's roots first, then the service's own root.
    QByteArray roots = cert::systemRootCertificates();
    if (!roots.isEmpty() && !roots.endsWith('\n')) {
        roots.append('\n');
    }
    roots.append(root.certificates);
    options.pem_root_certs = roots.toStdString();
    options.pem_cert_chain = chain.certificates.toStdString();
    options.pem_private_key = key.privateKey.toStdString();
    return grpc::SslCredentials(options);
}

std::optional<int> parsePortText(const QByteArray& utf8) {
    const QString text = QString::fromUtf8(utf8).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 port = text.toLongLong(&ok, 10);
    if (!ok || port < 1 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<int>(port);
}

std::shared_ptr<FileClientChannel> FileClientChannel::create(QString filePath) {
    return std::shared_ptr<FileClientChannel>(new FileClientChannel(std::move(filePath)));
}

GrpcError FileClientChannel::notInitializedError() {
    // The same words the gRPC client uses for a connection that failed.
    static const QString message =
        QStringLiteral("Error connecting: ") +
        GrpcError(GrpcError::unavailable, QStringLiteral("Channel is not initialized")).toString();
    return GrpcError(GrpcError::unavailable, message);
}

QCoro::Task<> FileClientChannel::initChannel() {
    const std::weak_ptr<FileClientChannel> weak = weak_from_this();
    // The file is read asynchronously: even the first attempt completes only after the event
    // loop has turned, so calls made in the same turn as the channel's creation fail.
    co_await QCoro::sleepFor(0ms);
    for (;;) {
        {
            const std::shared_ptr<FileClientChannel> self = weak.lock();
            if (!self) {
                co_return;
            }
            if (std::shared_ptr<grpc::Channel> channel = self->newChannel()) {
                self->setChannel(std::move(channel));
                co_return;
            }
        }
        co_await QCoro::sleepFor(1s);
    }
}

std::shared_ptr<grpc::Channel> FileClientChannel::newChannel() {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const std::optional<int> port = parsePortText(file.readAll());
    if (!port) {
        // The desktop build has no Unix-socket fallback: without a port there is no channel.
        return nullptr;
    }

    std::shared_ptr<grpc::ChannelCredentials> credentials;
    try {
        const ClientCertificateChannelCredentials bundles(cert::getRootCACert(), cert::getUICert(),
                                                          cert::getUICert());
        credentials = bundles.securityContext();
        lastCertificateProblem_.clear();
    } catch (const cert::CertificateError& e) {
        // Tried again every second; said once per new problem, not every second.
        const QString problem = QString::fromStdString(e.what());
        if (problem != lastCertificateProblem_) {
            lastCertificateProblem_ = problem;
            console::printLine(QStringLiteral("local service certificates unusable: ") + problem);
        }
        return nullptr;
    }

    grpc::ChannelArguments args;
    args.SetSslTargetNameOverride(ClientCertificateChannelCredentials::authority);
    args.SetString(GRPC_ARG_DEFAULT_AUTHORITY, ClientCertificateChannelCredentials::authority);
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, 300 * 1000);
    // A connection attempt (TCP and the TLS handshake) gets this long. gRPC's own 20 s is meant
    // for distant servers; the service is on this machine, and a port held by a peer that never
    // answers would otherwise keep every call and stream on it waiting 20 s, also after the port
    // file has named the real service again. Reconnection back-off stays at gRPC's defaults.
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, connectTimeoutMs);
    // No connection is made here: the first call that needs one connects.
    return grpc::CreateCustomChannel("ipv4:127.0.0.1:" + std::to_string(*port), credentials, args);
}

void FileClientChannel::setChannel(std::shared_ptr<grpc::Channel> channel) {
    stub_ = vuraze::services::app_local::Api::NewStub(channel);
    channel_ = std::move(channel);
}
