#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// The client's certificates for the TLS connection to the local service. Nothing is compiled in:
// both PKCS#12 bundles (DER, no password) are files named by the settings, installed with the
// service that they must match.
namespace cert {

class CertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fresh copy of the client bundle (client certificate chain and private key). Throws
// CertificateError when the file cannot be read.
QByteArray getUICert();

// A fresh copy of the bundle with the root authority trusted for the local service. Throws
// CertificateError when the file cannot be read.
QByteArray getRootCACert();

// What a PKCS#12 bundle holds, as PEM text.
struct PemBundle {
    QByteArray privateKey;    // empty when the bundle holds no key
    QByteArray certificates;  // the bundle's own certificate first, then the rest of its chain
};

// Opens a bundle without password. Throws CertificateError when it is not a readable bundle.
PemBundle pkcs12ToPem(const QByteArray& der);

}  // namespace cert
