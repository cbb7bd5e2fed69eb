/*
 * Turns an HTTP fetch error into the sentence the user reads: fixed wording for each kind, the
 * status number for httpStatus, and the caller's own text for content and other errors.
 */
#include "TessiroKorvel/sources/HttpError.h"

namespace korvel {

HttpError::HttpError(Kind kind, QString text, int status)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_status(status)
{
    // Called only after every member is stored.
    setWhat();
}

QString HttpError::description() const
{
    switch (m_kind) {
    case Kind::badAddress:
        return QStringLiteral("not a web address");
    case Kind::timedOut:
        return QStringLiteral("the server took too long to answer");
    case Kind::noSuchHost:
        return QStringLiteral("no server has that name");
    case Kind::refused:
        return QStringLiteral("the server isn't answering");
    case Kind::offline:
        return QStringLiteral("this computer is offline");
    case Kind::notTrusted:
        return QStringLiteral("the server's certificate isn't trusted");
    case Kind::connectionLost:
        return QStringLiteral("the connection dropped");
    case Kind::redirectLoop:
        return QStringLiteral("the server kept redirecting");
    case Kind::redirectRefused:
        return QStringLiteral("the server redirected to an address Korvel doesn't follow");
    case Kind::httpStatus:
        // For example, status 503 reads "the server answered 503".
        return QStringLiteral("the server answered ") + QString::number(m_status);
    case Kind::tooLarge:
        return QStringLiteral("the answer was too large");
    case Kind::unexpectedContent:
    // Both kinds carry their wording in m_text, so it comes back exactly as given.
    case Kind::other:
        return m_text;
    }
    // Reached only for a value outside the listed kinds.
    return m_text;
}

} // namespace korvel
