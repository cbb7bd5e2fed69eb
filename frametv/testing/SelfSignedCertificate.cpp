/*
 * Makes a fresh P-256 key and a self-signed X.509 v3 certificate for it with OpenSSL, then hands
 * both to Qt as PEM text. Every OpenSSL object is held by a unique_ptr with the Free deleter, so
 * each is released on any path out, including when check throws part-way.
 */
#include "SelfSignedCertificate.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <stdexcept>

namespace vantrel::testing {
namespace {

struct Free
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Copies the memory BIO's whole contents into a QByteArray; the BIO keeps its own buffer, which is
// released when the BIO is freed.
QByteArray drain(BIO* bio)
{
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, length);
}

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
    // The version field counts from zero, so 2 means an X.509 v3 certificate.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // DER integers are signed, so clearing the top bit keeps the random 64-bit serial number
    // positive.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Valid from a day before now until a year after, so a small clock difference between the two
    // ends does not make the certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 365L * 24 * 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.constData()), -1,
                               -1, 0);
    // The issuer is the subject itself, which makes the certificate self-signed; it is then signed
    // with its own key.
    X509_set_issuer_name(certificate.get(), name);
    check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signature");

    std::unique_ptr<BIO, Free> certificatePem(BIO_new(BIO_s_mem()));
    std::unique_ptr<BIO, Free> keyPem(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(certificatePem.get(), certificate.get()) == 1, "certificate PEM");
    // The private key is written without a cipher or password, so Qt can read it back with no
    // passphrase.
    check(PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");

    SelfSignedCertificate result{QSslCertificate(drain(certificatePem.get()), QSsl::Pem),
                                 QSslKey(drain(keyPem.get()), QSsl::Ec, QSsl::Pem)};
    check(!result.certificate.isNull() && !result.key.isNull(), "Qt conversion");
    return result;
}

} // namespace vantrel::testing
