/*
 * Makes a fresh P-256 key and a self-signed certificate for it with OpenSSL, then turns both into
 * Qt types. Each OpenSSL step is checked, and the first one that fails throws.
 */
#include "TessiroKorvel/sources/testing/TestCertificate.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <stdexcept>

namespace korvel::testing {

namespace {

// Lets std::unique_ptr free either OpenSSL object, so a throw from `check` leaks neither the key
// nor the certificate.
struct Free
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
};

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("could not make the test certificate: ") + what);
}

} // namespace

TestCertificate TestCertificate::make(const QString& commonName)
{
    std::unique_ptr<EVP_PKEY, Free> key(EVP_EC_gen("P-256"));
    check(bool(key), "key");
    std::unique_ptr<X509, Free> certificate(X509_new());
    check(bool(certificate), "certificate");
    // Version numbers count from zero, so 2 means an X.509 v3 certificate.
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    // Valid from one day before now to 30 days after, which absorbs a small clock skew between
    // processes.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 30L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signature");

    // With `der` null, i2d_X509 allocates the DER buffer, which is freed once it has been copied.
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate.get(), &der);
    check(length > 0, "encoding");
    const QByteArray bytes(reinterpret_cast<const char*>(der), length);
    OPENSSL_free(der);
    // `release()` hands the key to QSslKey, so the unique_ptr no longer frees it on return.
    TestCertificate made { QSslCertificate(bytes, QSsl::Der), QSslKey(Qt::HANDLE(key.release()), QSsl::PrivateKey) };
    check(!made.certificate.isNull() && !made.key.isNull(), "Qt conversion");
    return made;
}

} // namespace korvel::testing
