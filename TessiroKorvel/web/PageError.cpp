/*
 * Turns the browser engine's network error numbers into a Kind and each Kind into the short text
 * shown on a card; the text for what() is built once, when the error is made.
 */
#include "TessiroKorvel/web/PageError.h"

namespace korvel {

PageError::PageError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
{
    // Built in the body, after m_kind and m_message are set, so what() can hand out a pointer that
    // stays valid for the error's whole life.
    m_what = description().toStdString();
}

PageError PageError::fromNetworkError(int code, QString engineText)
{
    // Chromium's net error list: -100s are connection errors, -200s certificate errors.
    switch (code) {
    case -106: // INTERNET_DISCONNECTED
    case -21: // NETWORK_CHANGED
        return PageError(Kind::offline);
    case -105: // NAME_NOT_RESOLVED
    case -137: // NAME_RESOLUTION_FAILED
        return PageError(Kind::noSuchSite);
    case -102: // CONNECTION_REFUSED
    case -104: // CONNECTION_FAILED
    case -109: // ADDRESS_UNREACHABLE
        return PageError(Kind::notAnswering);
    case -7: // TIMED_OUT
    case -118: // CONNECTION_TIMED_OUT
        return PageError(Kind::tooSlow);
    case -107: // SSL_PROTOCOL_ERROR
    case -113: // SSL_VERSION_OR_CIPHER_MISMATCH
        return PageError(Kind::untrusted);
    case -3: // ABORTED
        return PageError(Kind::cancelled);
    default:
        // Codes from -200 to -299 are certificate errors: -202 becomes untrusted, while -300 falls
        // outside the range and becomes other.
        if (code <= -200 && code > -300)
            return PageError(Kind::untrusted);
        // Other codes keep the engine's words; with none, the number itself is shown, so -999999
        // reads "error -999999".
        return PageError(Kind::other, engineText.isEmpty() ? QStringLiteral("error %1").arg(code) : engineText);
    }
}

QString PageError::description() const
{
    switch (m_kind) {
    case Kind::failed:
    case Kind::other:
        return m_message;
    case Kind::timedOut:
        // Fixed, whatever limit the drawing was given: the number the user knows.
        return QStringLiteral("the page didn't finish loading in %1 seconds").arg(20);
    case Kind::noPicture:
        return QStringLiteral("the page loaded but no picture came out");
    case Kind::untrusted:
        return QStringLiteral("the site's certificate isn't trusted");
    case Kind::offline:
        return QStringLiteral("this computer is offline");
    case Kind::noSuchSite:
        return QStringLiteral("no such site");
    case Kind::notAnswering:
        return QStringLiteral("the site isn't answering");
    case Kind::tooSlow:
        return QStringLiteral("the site took too long to answer");
    case Kind::cancelled:
        return QStringLiteral("cancelled");
    }
    // Reached only for a value outside the listed kinds.
    return m_message;
}

} // namespace korvel
