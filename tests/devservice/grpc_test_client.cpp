/*
 * Opens TLS channels to a service on the loopback address, with keys and certificates read from
 * the bundles that environment variables name. Those variables must be set before connecting.
 * Channels connect lazily, so a failed handshake appears as the status of the first call.
 */
#include "tests/devservice/grpc_test_client.h"

#include "tools/devservice/pki.h"

#include <QFile>

#include <stdexcept>

namespace test_client {
namespace {

devservice::pki::PemBundle bundle(const char* variable) {
    QFile file(qEnvironmentVariable(variable));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(std::string("cannot read the bundle of ") + variable);
    }
    auto pem = devservice::pki::pkcs12ToPem(file.readAll());
    if (!pem) {
        throw std::runtime_error(std::string("not a PKCS#12 bundle: ") + variable);
    }
    return *pem;
}

}  // namespace

Connection connectTo(int port, bool withClientCertificate) {
    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = bundle("ZENT_ROOT_P12").caPem.toStdString();
    if (withClientCertificate) {
        const auto client = bundle("ZENT_CLIENT_P12");
        tls.pem_private_key = client.keyPem.toStdString();
        tls.pem_cert_chain = client.certChainPem.toStdString();
    }
    grpc::ChannelArguments args;
    // The server certificate is checked against this name instead of the dialled address.
    args.SetSslTargetNameOverride("localhost");
    Connection c;
    c.channel = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port),
                                          grpc::SslCredentials(tls), args);
    c.stub = vuraze::services::app_local::Api::NewStub(c.channel);
    return c;
}

std::unique_ptr<grpc::ClientContext> context(int timeoutMs) {
    auto ctx = std::make_unique<grpc::ClientContext>();
    // The deadline is absolute and counts from here, so create the context right before its call.
    ctx->set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs));
    return ctx;
}

}  // namespace test_client
