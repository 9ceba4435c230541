/*
 * Builds a small certificate authority with OpenSSL, encodes it as PEM and PKCS#12 and keeps it in
 * a directory. generate() makes the root first, since its key signs the server and client
 * certificates; write() stores the results, and load() reads them back and checks that they fit
 * together. The root's private key is not written to disk, so makeServerCertFor() works with a Pki
 * from generate() and throws for a loaded one. Keys, certificates and BIOs sit in owning handles,
 * so an exception from fail() releases them.
 */
#include "tools/devservice/pki.h"

#include "app/shared/openssl_handles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace devservice::pki {
namespace {

using openssl::BioPtr;
using openssl::CertPtr;
using openssl::CertStackPtr;
using openssl::KeyPtr;
using P12Ptr = openssl::Pkcs12Ptr;

// Callers depend on this not returning: the code after a failed check uses the handle without
// testing it again.
[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("test PKI: ") + what);
}

KeyPtr newKey() {
    KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) {
        fail("cannot generate a key");
    }
    return key;
}

// BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied here, before the
// caller's handle frees that buffer.
QByteArray bioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

QByteArray certToPem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) {
        fail("cannot encode a certificate");
    }
    return bioBytes(bio.get());
}

QByteArray keyToPem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // With a null cipher the key is written unencrypted, so keyFromPem() needs no passphrase to
    // read it back.
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        fail("cannot encode a key");
    }
    return bioBytes(bio.get());
}

// Answers a null handle for empty or malformed text instead of throwing, which lets load() treat a
// missing file and a damaged one alike. The BIO reads pem's bytes in place, so pem must outlive
// it, as it does here.
CertPtr certFromPem(const QByteArray& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return CertPtr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Null for empty text too; that is how makeServerCertFor() notices a PKI without the root's key.
KeyPtr keyFromPem(const QByteArray& pem) {
    BioPtr bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The value is in OpenSSL's configuration syntax. The context names issuer and subject because
// "hash" is computed from the subject's public key and "keyid:always" copies the issuer's key
// identifier. So the certificate's public key must be set before this is called, and the issuer
// must already carry its own identifier.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) {
        fail("cannot build a certificate extension");
    }
    // X509_add_ext appends a copy (-1 means at the end), so the original is still ours to free.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// issuer == nullptr: self-signed with key.
CertPtr issue(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
              const std::vector<std::pair<int, std::string>>& extensions) {
    CertPtr cert(X509_new());
    if (!cert) {
        fail("out of memory");
    }
    // The version field counts from zero: 2 stands for X.509 v3, the version that has extensions.
    X509_set_version(cert.get(), 2);
    // The bytes are read as a big-endian number, so serial[0] is the most significant one.
    // Clearing its top bit (0xff becomes 0x7f) leaves 127 random bits and keeps the encoded
    // integer within 16 bytes.
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;  // positive
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Valid from an hour ago, so a peer whose clock runs a little behind still accepts it, until
    // ten years of 365 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Zent test PKI"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate is its own signer. The issuer name is copied from the signer's
    // subject, so the subject entries above must already be in place.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    for (const auto& [nid, value] : extensions) {
        addExtension(cert.get(), signer, nid, value);
    }
    // Signing comes last because the signature covers the names, dates, key and extensions; a
    // change after it would invalidate the certificate.
    if (X509_sign(cert.get(), issuer ? issuerKey : key, EVP_sha256()) <= 0) {
        fail("cannot sign a certificate");
    }
    return cert;
}

// key may be null for a bundle of certificates alone, and chain may be null when there is nothing
// to add to cert.
QByteArray toPkcs12(EVP_PKEY* key, X509* cert, X509* chain) {
    CertStackPtr ca(sk_X509_new_null());
    if (chain) {
        // The caller keeps its own reference to chain, so the stack is given one more.
        X509_up_ref(chain);
        sk_X509_push(ca.get(), chain);
    }
    // No password: neither the key nor the certificates are encrypted; the MAC is over the
    // empty password, which every PKCS#12 reader accepts for "no password".
    P12Ptr p12(PKCS12_create(nullptr, nullptr, key, cert, ca.get(), -1, -1, 0, 0, 0));
    if (!p12) {
        fail("cannot build a PKCS#12 bundle");
    }
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || i2d_PKCS12_bio(bio.get(), p12.get()) != 1) {
        fail("cannot encode a PKCS#12 bundle");
    }
    return bioBytes(bio.get());
}

struct Issued {
    KeyPtr key;
    CertPtr cert;
};

Issued issueServer(X509* root, EVP_PKEY* rootKey, const QString& hostName) {
    std::string san = "DNS:" + hostName.toStdString();
    if (hostName == QLatin1String("localhost")) {
        san += ",IP:127.0.0.1";
    } else if (ASN1_OCTET_STRING* ip = a2i_IPADDRESS(hostName.toUtf8().constData())) {
        // The parsed address only tells that hostName is one; the extension is built from the
        // text.
        ASN1_OCTET_STRING_free(ip);
        san = "IP:" + hostName.toStdString();
    }
    KeyPtr key = newKey();
    // The temporary from toUtf8() lives until the end of this statement, so the name stays valid
    // throughout issue().
    CertPtr cert = issue(key.get(), hostName.toUtf8().constData(), root, rootKey,
                         {{NID_basic_constraints, "critical,CA:FALSE"},
                          {NID_key_usage, "critical,digitalSignature"},
                          {NID_ext_key_usage, "serverAuth"},
                          {NID_subject_key_identifier, "hash"},
                          {NID_authority_key_identifier, "keyid:always"},
                          {NID_subject_alt_name, san}});
    return {std::move(key), std::move(cert)};
}

// QSaveFile writes to a temporary file and commit() puts it in place, so a failure leaves an
// earlier file at path as it was.
bool writeFile(const QString& path, const QByteArray& bytes, bool ownerOnly, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    // Set before the first byte is written, so a private key does not lie in a file that others
    // may read.
    file.setPermissions(ownerOnly ? QFile::ReadOwner | QFile::WriteOwner
                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                        QFile::ReadOther);
    // QSaveFile remembers a failed write and makes commit() fail, which is where it is reported.
    file.write(bytes);
    if (!file.commit()) {
        if (error) {
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}

// A missing or unreadable file gives empty bytes, which the parsers called by load() reject.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

Pki generate() {
    KeyPtr rootKey = newKey();
    CertPtr root = issue(rootKey.get(), "Zent test root", nullptr, nullptr,
                         {{NID_basic_constraints, "critical,CA:TRUE"},
                          {NID_key_usage, "critical,keyCertSign,cRLSign"},
                          {NID_subject_key_identifier, "hash"}});
    Issued server = issueServer(root.get(), rootKey.get(), QStringLiteral("localhost"));
    KeyPtr clientKey = newKey();
    CertPtr client = issue(clientKey.get(), "Zent client", root.get(), rootKey.get(),
                           {{NID_basic_constraints, "critical,CA:FALSE"},
                            {NID_key_usage, "critical,digitalSignature"},
                            {NID_ext_key_usage, "clientAuth"},
                            {NID_subject_key_identifier, "hash"},
                            {NID_authority_key_identifier, "keyid:always"}});
    // Pki has no PEM fields for the client: its certificate and key leave this function only
    // inside clientP12.
    Pki pki;
    pki.root = {certToPem(root.get()), keyToPem(rootKey.get())};
    pki.server = {certToPem(server.cert.get()), keyToPem(server.key.get())};
    pki.rootP12 = toPkcs12(nullptr, root.get(), nullptr);
    pki.clientP12 = toPkcs12(clientKey.get(), client.get(), root.get());
    return pki;
}

// Makes a new key on each call and leaves pki unchanged; the caller has to install the returned
// identity.
Identity makeServerCertFor(const Pki& pki, const QString& hostName) {
    CertPtr root = certFromPem(pki.root.certPem);
    KeyPtr rootKey = keyFromPem(pki.root.keyPem);
    if (!root || !rootKey) {
        fail("the root's key is not known");
    }
    Issued server = issueServer(root.get(), rootKey.get(), hostName);
    return {certToPem(server.cert.get()), keyToPem(server.key.get())};
}

// Stops at the first file that fails, so error names that one and the files before it stay
// written. The root's key is left out on purpose of the format: nothing here stores it.
bool write(const Pki& pki, const QString& certDir, QString* error) {
    if (!QDir().mkpath(certDir)) {
        if (error) {
            *error = QStringLiteral("cannot create %1").arg(certDir);
        }
        return false;
    }
    const QDir dir(certDir);
    return writeFile(dir.filePath(QStringLiteral("root.crt")), pki.root.certPem, false, error) &&
           writeFile(dir.filePath(QStringLiteral("server.crt")), pki.server.certPem, false,
                     error) &&
           writeFile(dir.filePath(QStringLiteral("server.key")), pki.server.keyPem, true, error) &&
           writeFile(dir.filePath(QStringLiteral("root.p12")), pki.rootP12, false, error) &&
           writeFile(dir.filePath(QStringLiteral("client.p12")), pki.clientP12, true, error);
}

std::optional<Pki> load(const QString& certDir) {
    const QDir dir(certDir);
    Pki pki;
    pki.root.certPem = readFile(dir.filePath(QStringLiteral("root.crt")));
    pki.server.certPem = readFile(dir.filePath(QStringLiteral("server.crt")));
    pki.server.keyPem = readFile(dir.filePath(QStringLiteral("server.key")));
    pki.rootP12 = readFile(dir.filePath(QStringLiteral("root.p12")));
    pki.clientP12 = readFile(dir.filePath(QStringLiteral("client.p12")));
    CertPtr root = certFromPem(pki.root.certPem);
    CertPtr server = certFromPem(pki.server.certPem);
    KeyPtr serverKey = keyFromPem(pki.server.keyPem);
    // Parsing alone would let files of two different PKIs pass. The key must match the server
    // certificate, and that certificate's signature must verify with the root's key, so a
    // directory where only root.crt was replaced is refused.
    if (!root || !server || !serverKey ||
        X509_check_private_key(server.get(), serverKey.get()) != 1 ||
        X509_verify(server.get(), X509_get0_pubkey(root.get())) != 1 || !pkcs12ToPem(pki.rootP12) ||
        !pkcs12ToPem(pki.clientP12)) {
        return std::nullopt;
    }
    return pki;
}

// The result differs between runs: a newly generated Pki holds the root's key, a loaded one does
// not. Replacing a damaged directory also creates a new root, so clients need the new root.p12.
Pki loadOrCreate(const QString& certDir) {
    if (auto existing = load(certDir)) {
        return *existing;
    }
    Pki pki = generate();
    QString error;
    if (!write(pki, certDir, &error)) {
        throw std::runtime_error(error.toStdString());
    }
    return pki;
}

std::optional<PemBundle> pkcs12ToPem(const QByteArray& der) {
    BioPtr bio(BIO_new_mem_buf(der.constData(), int(der.size())));
    P12Ptr p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
    if (!p12) {
        return std::nullopt;
    }
    EVP_PKEY* rawKey = nullptr;
    X509* rawCert = nullptr;
    STACK_OF(X509)* rawCa = nullptr;
    if (PKCS12_parse(p12.get(), "", &rawKey, &rawCert, &rawCa) != 1) {
        return std::nullopt;
    }
    // PKCS12_parse hands over ownership of all three, so they go into handles before certToPem()
    // or keyToPem() can throw.
    KeyPtr key(rawKey);
    CertPtr cert(rawCert);
    CertStackPtr ca(rawCa);
    PemBundle out;
    if (key) {
        out.keyPem = keyToPem(key.get());
    }
    // PKCS12_parse singles out the certificate that matches the key. Without a key the root
    // usually arrives in the list below instead; either way it ends up in caPem.
    if (cert) {
        out.certChainPem = certToPem(cert.get());
        if (!key) {
            out.caPem += out.certChainPem;
        }
    }
    // For client.p12 this gives certChainPem = client then root, and caPem = root. For root.p12
    // both hold the root and keyPem stays empty.
    for (int i = 0; ca && i < sk_X509_num(ca.get()); ++i) {
        const QByteArray pem = certToPem(sk_X509_value(ca.get(), i));
        out.certChainPem += pem;
        out.caPem += pem;
    }
    // A bundle without a certificate counts as unusable, even if it holds a key.
    if (out.certChainPem.isEmpty()) {
        return std::nullopt;
    }
    return out;
}

}  // namespace devservice::pki
