#pragma once

// The test PKI of the stand-in service: a root authority, a server certificate for "localhost"
// (DNS:localhost, IP:127.0.0.1) and a client certificate, all issued by the root, with EC P-256
// keys. The client gets two PKCS#12 bundles (DER, no password): root.p12 with the root
// certificate and client.p12 with the client certificate, its key and the chain.

#include <QByteArray>
#include <QString>

#include <optional>

namespace devservice::pki {

// A certificate and its private key, PEM encoded.
struct Identity {
    QByteArray certPem;
    QByteArray keyPem;
};

struct Pki {
    Identity root;         // root.keyPem is empty for a PKI loaded from disk
    Identity server;       // for "localhost"
    QByteArray rootP12;    // DER, no password: the root certificate
    QByteArray clientP12;  // DER, no password: client certificate, key and the root as chain
};

// Generates a fresh PKI (root, server for "localhost", client). Throws std::runtime_error.
Pki generate();

// A server certificate for hostName (as DNS name; as IP address too when it is one), issued by
// the PKI's root, whose key must be known. Throws std::runtime_error.
Identity makeServerCertFor(const Pki& pki, const QString& hostName);

// Writes root.p12, client.p12 (owner-only), server.crt, server.key (owner-only) and root.crt into
// certDir. Answers false with a reason when a file cannot be written.
bool write(const Pki& pki, const QString& certDir, QString* error = nullptr);

// Reads what write() wrote; nullopt when a file is missing or does not parse.
std::optional<Pki> load(const QString& certDir);

// The PKI in certDir, generated and written when there is none (or it is damaged).
// Throws std::runtime_error when it can neither be read nor made.
Pki loadOrCreate(const QString& certDir);

// A PKCS#12 bundle (DER, no password) in PEM form, as a TLS client needs it.
struct PemBundle {
    QByteArray certChainPem;  // the certificate, then the rest of the chain
    QByteArray keyPem;        // empty when the bundle holds no key
    QByteArray caPem;         // the extra certificates alone (for a root bundle: the root)
};
std::optional<PemBundle> pkcs12ToPem(const QByteArray& der);

}  // namespace devservice::pki
