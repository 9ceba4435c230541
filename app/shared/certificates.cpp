/*
 * Reads PKCS#12 bundles from the configured paths and turns their bytes into PEM text. Reading and
 * conversion are separate steps: the getters return raw bytes, which the caller hands to
 * pkcs12ToPem. There the private key, if there is one, and the certificates end up in separate
 * fields. Failures are reported by throwing CertificateError.
 */
#include "app/shared/certificates.h"

#include "app/shared/consts.h"
#include "app/shared/openssl_handles.h"
#include "app/shared/outside_file.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <memory>

namespace cert {
namespace {

using openssl::BioPtr;
using openssl::CertPtr;
using openssl::CertStackPtr;
using openssl::KeyPtr;
using openssl::Pkcs12Ptr;

// A PKCS#12 bundle of one certificate chain is a few kilobytes; anything larger is not one.
constexpr qint64 kMaxBundleBytes = 1 << 20;

QByteArray readBundle(const QString& path, const char* what) {
    misc::OutsideFile file = misc::readOutsideFile(path, kMaxBundleBytes);
    if (file.status != misc::OutsideFile::Status::read) {
        throw CertificateError(std::string("cannot read the ") + what + " " + path.toStdString() +
                               ": " + file.problem.toStdString());
    }
    return file.bytes;
}

std::string lastOpenSslError() {
    // Takes the oldest queued error; the rest are dropped so that a later failure does not report
    // a stale one.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) {
        return "unknown error";
    }
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

QByteArray bioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own buffer, so the bytes are copied to outlast it.
    return QByteArray(data, static_cast<qsizetype>(size));
}

}  // namespace

QByteArray getUICert() {
    return readBundle(settings::clientBundlePath(), "client certificate bundle");
}

QByteArray getRootCACert() {
    return readBundle(settings::rootBundlePath(), "root certificate bundle");
}

PemBundle pkcs12ToPem(const QByteArray& der) {
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    Pkcs12Ptr p12(d2i_PKCS12(nullptr, &cursor, static_cast<long>(der.size())));
    if (!p12) {
        throw CertificateError("not a PKCS#12 bundle: " + lastOpenSslError());
    }
    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    // Must start null: PKCS12_parse then allocates a stack, whereas it would append to a non-null
    // one.
    STACK_OF(X509)* rawChain = nullptr;
    // Bundles written without a password are readable with the empty one or with none,
    // depending on the tool that wrote them.
    if (PKCS12_parse(p12.get(), "", &rawKey, &rawCert, &rawChain) != 1) {
        // Drops the errors of the empty-password attempt, so a message thrown below describes the
        // second attempt.
        ERR_clear_error();
        if (PKCS12_parse(p12.get(), nullptr, &rawKey, &rawCert, &rawChain) != 1) {
            throw CertificateError("cannot open the PKCS#12 bundle without password: " +
                                   lastOpenSslError());
        }
    }
    KeyPtr key(rawKey);
    CertPtr certificate(rawCert);
    CertStackPtr chain(rawChain);

    PemBundle out;
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (key) {
        if (PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1) {
            throw CertificateError("cannot write the private key: " + lastOpenSslError());
        }
        // Copied out before the BIO is replaced. Without the fresh BIO, the certificates text
        // would begin with the private key.
        out.privateKey = bioText(bio.get());
        // The key stays in memory only as long as the channel needs it.
        bio.reset(BIO_new(BIO_s_mem()));
    }
    if (certificate && PEM_write_bio_X509(bio.get(), certificate.get()) != 1) {
        throw CertificateError("cannot write a certificate: " + lastOpenSslError());
    }
    // A null chain ends the loop at once. The certificate matching the key has already been
    // written, so it precedes the chain; in a bundle without a key, PKCS12_parse leaves the
    // certificates in the chain.
    for (int i = 0; chain && i < sk_X509_num(chain.get()); ++i) {
        if (PEM_write_bio_X509(bio.get(), sk_X509_value(chain.get(), i)) != 1) {
            throw CertificateError("cannot write a certificate: " + lastOpenSslError());
        }
    }
    out.certificates = bioText(bio.get());
    if (out.certificates.isEmpty()) {
        throw CertificateError("the PKCS#12 bundle holds no certificate");
    }
    return out;
}

}  // namespace cert
