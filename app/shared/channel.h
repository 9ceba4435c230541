#pragma once

#include "app/shared/grpc_error.h"

#include <QByteArray>
#include <QString>

#include <grpcpp/channel.h>
#include <grpcpp/security/credentials.h>
#include <qcoro/qcorotask.h>

#include "vuraze/services/app-local/api.grpc.pb.h"

#include <memory>
#include <optional>

// TLS credentials for the local service: only the root bundle's authority is trusted (not the
// system's roots), and the client bundle serves as both certificate chain and private key. All
// three are PKCS#12 bundles (DER, no password).
class ClientCertificateChannelCredentials {
public:
    ClientCertificateChannelCredentials(QByteArray trustedRoot, QByteArray certificateChain,
                                        QByteArray privateKey);

    // The server name checked against the service's certificate and sent as the authority.
    static constexpr const char* authority = "localhost";

    // The gRPC credentials built from the bundles; throws cert::CertificateError when a bundle
    // cannot be opened.
    std::shared_ptr<grpc::ChannelCredentials> securityContext() const;

    QByteArray certificateChain;
    QByteArray privateKey;
    QByteArray trustedRoot;
};

// Why the local service would refuse the client certificate, as far as the client can tell: the
// certificate (the first of chainPem, the rest its chain) does not verify as a client certificate
// against the root trusted for the service (rootPem), e.g. it was issued by another authority or
// has expired. Empty when it verifies.
QString clientCertificateRefusal(const QByteArray& rootPem, const QByteArray& chainPem);

// The error of a failed call on this channel as the caller sees it: the service's refusal of the
// client certificate shows in the TLS layer only as a closed socket, so where the client can tell
// why (certificateRefusal), an UNAVAILABLE error says so. A refused connection (no service
// listening) is left as it is.
class FileClientChannel;
GrpcError callError(int code, const QString& message, const FileClientChannel& channel);

// The channel to the local service at the port named in the port file. It is created without a
// port; its read loop looks at the file at once (before initChannel() first suspends), then once a
// second until the file holds a port, and from then on every call goes to that port. Calls made
// before fail at once with UNAVAILABLE.
class FileClientChannel : public std::enable_shared_from_this<FileClientChannel> {
public:
    using Stub = vuraze::services::app_local::Api::Stub;

    static std::shared_ptr<FileClientChannel> create(QString filePath);

    const QString filePath;

    // The read loop: completes once the port is known, or when the channel is gone.
    QCoro::Task<> initChannel();

    // One attempt to read the port file and build the TLS channel; none when the file is not a
    // regular file, holds no port or the certificates cannot be used.
    std::shared_ptr<grpc::Channel> newChannel();

    // The TLS channel and its stub, none before the port is known.
    std::shared_ptr<grpc::Channel> channel() const { return channel_; }
    Stub* stub() const { return stub_.get(); }

    // The error of a call made before the port is known.
    static GrpcError notInitializedError();

    // Why the service will refuse the client certificate (clientCertificateRefusal), found when
    // the TLS channel was built; empty when nothing is known against it.
    const QString& certificateRefusal() const { return certificateRefusal_; }
    // How long one connection attempt to the service may take, handshake included.
    static constexpr int connectTimeoutMs = 2000;

private:
    explicit FileClientChannel(QString path) : filePath(std::move(path)) {}
    void setChannel(std::shared_ptr<grpc::Channel> channel);

    std::shared_ptr<grpc::Channel> channel_;
    std::unique_ptr<Stub> stub_;
    QString lastCertificateProblem_;
    QString certificateRefusal_;
};
