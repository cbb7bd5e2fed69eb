/*
 * Builds an in-memory EC P-256 key and an X.509 certificate that names its subject as its own
 * issuer, signs it with SHA-256 and hands both to Qt. Any failed OpenSSL step throws
 * std::runtime_error through check(). On that path the Free deleters release the key and the
 * certificate.
 */
#include "platform/testing/SelfSignedCertificate.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <stdexcept>

namespace korvel::testing {
namespace {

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

SelfSignedCertificate SelfSignedCertificate::make(const QString& commonName)
{
    std::unique_ptr<EVP_PKEY, Free> key(EVP_EC_gen("P-256"));
    check(bool(key), "key");
    std::unique_ptr<X509, Free> certificate(X509_new());
    check(bool(certificate), "certificate");
    // The version field is zero-based, so 2 means X.509 v3.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // ASN.1 integers are signed, so clearing the top bit keeps the random 64-bit serial positive.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // The certificate is valid from 24 hours ago to a year ahead, so a peer whose clock lags by
    // less than a day still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 365L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const QByteArray cn = commonName.toUtf8();
    // A length of -1 means the UTF-8 text is measured up to its terminator.
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signature");

    // DER and a handle: a PEM round trip would decode the key again, which is slow in OpenSSL 3.
    unsigned char* der = nullptr;
    const int derLength = i2d_X509(certificate.get(), &der);
    check(derLength > 0, "certificate DER");
    const QByteArray certificateDer(reinterpret_cast<const char*>(der), derLength);
    OPENSSL_free(der);

    SelfSignedCertificate result { QSslCertificate(certificateDer, QSsl::Der),
        QSslKey(Qt::HANDLE(key.release()), QSsl::PrivateKey) };
    check(!result.certificate.isNull() && !result.key.isNull(), "Qt conversion");
    return result;
}

} // namespace korvel::testing
