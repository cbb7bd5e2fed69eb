#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/ImmichKeyStore.h"

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvel {

// Signing in to a photo server, as the settings window and the command line
// run it: find the server behind the typed address, prove a pasted key or
// make a key of our own from an e-mail and password (the login session is
// signed out again), and keep the key in the key store. The password is used
// for the one login request only: it is kept nowhere and shown in no failure.
// Steps run one after another; main thread.
class ImmichSignIn
{
public:
    // The name of the keys the program makes for itself.
    static inline const QString keyName = QStringLiteral("Tessiro Korvel");

    struct Outcome
    {
        QString server; // the address to keep in the settings; also the key's account
        QString account; // whose key it is, as the settings window shows it
        QString problem; // empty when signed in
        bool signedIn() const { return problem.isEmpty(); }
    };

    ImmichSignIn(std::shared_ptr<HttpClient> http, ImmichKeyStore keys, int defaultPort = 2283);

    QCoro::Task<Outcome> withKey(QString address, QString key) const;
    QCoro::Task<Outcome> withPassword(QString address, QString email, QString password) const;

    // A successful sign-in in the settings: another server's photo choices go.
    static void apply(DashSettings& settings, const Outcome& outcome);

private:
    std::shared_ptr<HttpClient> m_http;
    ImmichKeyStore m_keys;
    int m_defaultPort;
};

} // namespace korvel
