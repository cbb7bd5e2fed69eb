#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace korvel::testing {

// A fresh key and a self-signed certificate for it: what a server nobody vouches for shows.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    // Throws std::runtime_error when OpenSSL cannot make one.
    static TestCertificate make(const QString& commonName);
};

} // namespace korvel::testing
