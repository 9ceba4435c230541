#include "app/shared/channel.h"

#include "app/shared/app_context.h"
#include "app/shared/certificates.h"
#include "app/shared/console.h"
#include "app/shared/openssl_handles.h"
#include "app/shared/outside_file.h"
#include "app/shared/port_text.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/support/channel_arguments.h>

#include <chrono>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

using namespace std::chrono_literals;

ClientCertificateChannelCredentials::ClientCertificateChannelCredentials(
    QByteArray trustedRoot_, QByteArray certificateChain_, QByteArray privateKey_)
    : certificateChain(std::move(certificateChain_)),
      privateKey(std::move(privateKey_)),
      trustedRoot(std::move(trustedRoot_)) {}

namespace {

// The service's own root is the only one trusted: the service is on this machine and has no
// business showing a certificate of a public authority (nor does parsing the system's whole list
// for every channel come for free). Never empty (pkcs12ToPem throws first): gRPC would take empty
// roots as "the system's".
std::shared_ptr<grpc::ChannelCredentials> sslCredentials(const cert::PemBundle& root,
                                                         const cert::PemBundle& chain,
                                                         const cert::PemBundle& key) {
    if (key.privateKey.isEmpty()) {
        throw cert::CertificateError("the client certificate bundle holds no private key");
    }
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = root.certificates.toStdString();
    options.pem_cert_chain = chain.certificates.toStdString();
    options.pem_private_key = key.privateKey.toStdString();
    return grpc::SslCredentials(options);
}

}  // namespace

std::shared_ptr<grpc::ChannelCredentials> ClientCertificateChannelCredentials::securityContext()
    const {
    const cert::PemBundle root = cert::pkcs12ToPem(trustedRoot);
    const cert::PemBundle chain = cert::pkcs12ToPem(certificateChain);
    return sslCredentials(root, chain,
                          privateKey == certificateChain ? chain : cert::pkcs12ToPem(privateKey));
}

namespace {

std::vector<openssl::CertPtr> pemCertificates(const QByteArray& pem) {
    std::vector<openssl::CertPtr> out;
    openssl::BioPtr bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    while (bio) {
        openssl::CertPtr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!cert) {
            break;
        }
        out.push_back(std::move(cert));
    }
    ERR_clear_error();  // the end of the text reads as an error
    return out;
}

}  // namespace

QString clientCertificateRefusal(const QByteArray& rootPem, const QByteArray& chainPem) {
    const std::vector<openssl::CertPtr> roots = pemCertificates(rootPem);
    std::vector<openssl::CertPtr> chain = pemCertificates(chainPem);
    if (chain.empty()) {
        return QStringLiteral("the client bundle holds no certificate");
    }
    std::unique_ptr<X509_STORE, openssl::Deleter<X509_STORE, X509_STORE_free>> store(
        X509_STORE_new());
    for (const openssl::CertPtr& root : roots) {
        X509_STORE_add_cert(store.get(), root.get());
    }
    openssl::CertStackPtr untrusted(sk_X509_new_null());
    for (size_t i = 1; i < chain.size(); ++i) {
        sk_X509_push(untrusted.get(), chain[i].release());
    }
    std::unique_ptr<X509_STORE_CTX, openssl::Deleter<X509_STORE_CTX, X509_STORE_CTX_free>> context(
        X509_STORE_CTX_new());
    if (!store || !context ||
        X509_STORE_CTX_init(context.get(), store.get(), chain.front().get(), untrusted.get()) !=
            1) {
        ERR_clear_error();
        return {};  // nothing can be told
    }
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_CLIENT);
    const bool verified = X509_verify_cert(context.get()) == 1;
    const int error = X509_STORE_CTX_get_error(context.get());
    ERR_clear_error();
    if (verified) {
        return {};
    }
    return QString::fromUtf8(X509_verify_cert_error_string(error));
}

GrpcError callError(int code, const QString& message, const FileClientChannel& channel) {
    if (code != GrpcError::unavailable || channel.certificateRefusal().isEmpty() ||
        message.contains(QLatin1String("Connection refused"))) {
        return GrpcError(code, message);
    }
    return GrpcError(code, QStringLiteral("the local service refused the client certificate (") +
                               channel.certificateRefusal() + QStringLiteral("): ") + message);
}

namespace {

// The credentials made from one pair of bundles. The start-up builds several channels, and every
// port-file change one more; while the bundles hold the same bytes, they share the credentials
// made the first time instead of opening both bundles and checking the client certificate again.
struct BuiltCredentials {
    QByteArray rootBundle;
    QByteArray clientBundle;
    std::shared_ptr<grpc::ChannelCredentials> credentials;
    QString refusal;
};

// Throws cert::CertificateError when a bundle cannot be used. Called on the GUI thread only.
const BuiltCredentials& credentialsFor(const QByteArray& rootBundle,
                                       const QByteArray& clientBundle) {
    static BuiltCredentials last;
    if (last.credentials && last.rootBundle == rootBundle && last.clientBundle == clientBundle) {
        return last;
    }
    // Each bundle is opened once (its key derivations are the costly part) for both uses.
    const cert::PemBundle root = cert::pkcs12ToPem(rootBundle);
    const cert::PemBundle client = cert::pkcs12ToPem(clientBundle);
    BuiltCredentials built{rootBundle, clientBundle, sslCredentials(root, client, client),
                           clientCertificateRefusal(root.certificates, client.certificates)};
    if (!built.refusal.isEmpty()) {
        console::printLine(
            QStringLiteral("local service certificates: the client certificate does not "
                           "verify against the service's root, the service will refuse it: ") +
            built.refusal);
    }
    last = std::move(built);
    return last;
}

}  // namespace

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
    // The first attempt runs before the task first suspends, that is before whoever started it
    // goes on: with the port file in place the channel is ready for the very first call.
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
        co_await appPause(1s);
    }
}

std::shared_ptr<grpc::Channel> FileClientChannel::newChannel() {
    // Read on the event loop's thread, so only ever a few bytes of a regular file: a FIFO or a
    // device in the file's place is no port and is tried again like a missing file.
    const misc::OutsideFile file = misc::readOutsideFile(filePath, kMaxPortFileBytes);
    if (file.status != misc::OutsideFile::Status::read) {
        return nullptr;
    }
    const std::optional<int> port = parsePortText(file.bytes);
    if (!port) {
        // The desktop build has no Unix-socket fallback: without a port there is no channel.
        return nullptr;
    }

    std::shared_ptr<grpc::ChannelCredentials> credentials;
    try {
        const BuiltCredentials& built = credentialsFor(cert::getRootCACert(), cert::getUICert());
        credentials = built.credentials;
        lastCertificateProblem_.clear();
        certificateRefusal_ = built.refusal;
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
