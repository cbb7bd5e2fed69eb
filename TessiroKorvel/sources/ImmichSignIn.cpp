/*
 * Runs the two sign-in flows against a photo server and records the result in the settings. Both
 * flows first turn the typed address into a server address and probe it. They then either test a
 * pasted key by listing albums, or log in with e-mail and password to create a key. Finally they
 * store the key in the key store under the server's encoded address. Any thrown failure becomes an
 * Outcome whose problem is ImmichClient's description; apply copies a successful outcome into the
 * settings.
 */
#include "TessiroKorvel/sources/ImmichSignIn.h"

#include "TessiroKorvel/sources/ImmichClient.h"

namespace korvel {

namespace {

// Only spaces and tabs count as blank, plus CR and LF when asked. A pasted key loses surrounding
// line breaks; an e-mail keeps them.
QString trimmedOf(QString text, bool lineBreaksToo)
{
    const auto blank = [lineBreaksToo](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t')
            || (lineBreaksToo && (c == QLatin1Char('\n') || c == QLatin1Char('\r')));
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QCoro::Task<QUrl> findServer(std::shared_ptr<HttpClient> http, QString address, int defaultPort)
{
    const std::optional<QUrl> typed = ImmichClient::normalizedServer(address);
    // An address that cannot be normalized fails with status 0, before any request is made.
    if (!typed)
        throw ImmichClient::APIError(0, QStringLiteral("That doesn't look like a server address."));
    co_return co_await ImmichClient::probe(http, *typed, defaultPort);
}

ImmichSignIn::Outcome failed(QString problem)
{
    return { {}, {}, std::move(problem) };
}

} // namespace

ImmichSignIn::ImmichSignIn(std::shared_ptr<HttpClient> http, ImmichKeyStore keys, int defaultPort)
    : m_http(std::move(http))
    , m_keys(std::move(keys))
    , m_defaultPort(defaultPort)
{
}

QCoro::Task<ImmichSignIn::Outcome> ImmichSignIn::withKey(QString address, QString key) const
{
    // Members are copied into locals so the coroutine does not reach them through this after it
    // suspends.
    const std::shared_ptr<HttpClient> http = m_http;
    const ImmichKeyStore keys = m_keys;
    const int defaultPort = m_defaultPort;
    Outcome outcome;
    try {
        const QUrl base = co_await findServer(http, address, defaultPort);
        const ImmichClient client { http, base, trimmedOf(key, true), {} };
        co_await client.albums(); // proves the key
        try {
            // The account name is only for display. If me() fails, the sign-in still succeeds and
            // the account reads "an API key".
            outcome.account = (co_await client.me()).name;
        } catch (const std::exception&) {
            outcome.account = QStringLiteral("an API key");
        }
        outcome.server = base.toString(QUrl::FullyEncoded);
        if (!keys.storeKey(*client.apiKey, outcome.server))
            co_return failed(QStringLiteral("Couldn't save the key in the keychain."));
    } catch (const std::exception& error) {
        co_return failed(ImmichClient::describe(error));
    }
    co_return outcome;
}

QCoro::Task<ImmichSignIn::Outcome> ImmichSignIn::withPassword(QString address, QString email, QString password) const
{
    const std::shared_ptr<HttpClient> http = m_http;
    const ImmichKeyStore keys = m_keys;
    const int defaultPort = m_defaultPort;
    // A server may quote what it was sent; the password never reaches the user's screen.
    const auto scrubbed = [&password](QString text) {
        if (!password.isEmpty())
            text.replace(password, QStringLiteral("•••"));
        return text;
    };
    Outcome outcome;
    try {
        const QUrl base = co_await findServer(http, address, defaultPort);
        ImmichClient client { http, base, {}, {} };
        const ImmichClient::Login login = co_await client.login(trimmedOf(email, false), password);
        client.bearer = login.accessToken;
        std::optional<QString> key;
        // A failure to create the key is held rather than thrown, so the session is logged out in
        // either case before that failure is returned.
        std::exception_ptr creationFailure;
        try {
            key = co_await client.createKey(keyName);
        } catch (const std::exception&) {
            creationFailure = std::current_exception();
        }
        co_await client.logout();
        if (creationFailure)
            co_return failed(scrubbed(ImmichClient::describe(creationFailure)));
        outcome.account = login.name;
        outcome.server = base.toString(QUrl::FullyEncoded);
        if (!keys.storeKey(key, outcome.server))
            co_return failed(QStringLiteral("Couldn't save the key in the keychain."));
    } catch (const std::exception& error) {
        // Failures from the address, login or logout steps go through the same scrub as key
        // creation, so a quoted password is masked there too.
        co_return failed(scrubbed(ImmichClient::describe(error)));
    }
    co_return outcome;
}

void ImmichSignIn::apply(DashSettings& settings, const Outcome& outcome)
{
    if (!outcome.signedIn())
        return;
    // Switching to another server drops every photo choice, since the album, person and photo ids
    // belong to the previous server. Signing in again to the same server keeps them.
    if (settings.immichServer != outcome.server) {
        settings.immichAll = false;
        settings.immichFavorites = false;
        settings.immichAlbums.clear();
        settings.immichPeople.clear();
        settings.immichPhotoIDs.clear();
    }
    settings.immichServer = outcome.server;
    settings.immichAccount = outcome.account;
}

} // namespace korvel
