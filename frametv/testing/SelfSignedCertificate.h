#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace vantrel::testing {

// A fresh EC key and a self-signed certificate for it, as a TV makes its own.
struct SelfSignedCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    // Throws std::runtime_error when OpenSSL cannot make one.
    static SelfSignedCertificate make(const QString& commonName);
};

} // namespace vantrel::testing
