#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace korvel::testing {

// A fresh EC key and a self-signed certificate for it, as a TV makes its own and as a server
// nobody vouches for shows.
struct SelfSignedCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    // Throws std::runtime_error when OpenSSL cannot make one.
    static SelfSignedCertificate make(const QString& commonName);
};

} // namespace korvel::testing
