#pragma once

#include "TessiroKorvel/sources/SourceFailure.h"

#include <QString>

namespace korvel {

// The one error of a fetch over HTTP. The kind decides the sentence; sources
// that word a kind their own way (the weather's "HTTP 503") switch on it.
class HttpError : public SourceFailure
{
public:
    enum class Kind {
        badAddress, // not an http or https address
        timedOut, // the total or the idle limit ran out
        noSuchHost,
        refused,
        offline,
        notTrusted, // the TLS handshake failed: certificate or protocol
        connectionLost, // the connection dropped before the answer was whole
        redirectLoop,
        redirectRefused, // a redirect to another scheme, or from https to http
        httpStatus, // an answer whose status the source cannot use
        tooLarge, // the body is over the request's cap
        unexpectedContent, // the body is not what the source reads
        other, // anything else the network layer reports, in its own words
    };

    static HttpError badAddress() { return HttpError(Kind::badAddress); }
    static HttpError httpStatus(int status) { return HttpError(Kind::httpStatus, {}, status); }
    // `sentence` says what was wrong with the body, as the user reads it
    // ("not an RSS or Atom feed").
    static HttpError unexpectedContent(QString sentence) { return HttpError(Kind::unexpectedContent, sentence); }
    static HttpError other(QString text) { return HttpError(Kind::other, text); }
    explicit HttpError(Kind kind, QString text = {}, int status = 0);

    Kind kind() const { return m_kind; }
    int status() const { return m_status; }
    QString description() const override;

    bool operator==(const HttpError& other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text && m_status == other.m_status;
    }

private:
    Kind m_kind;
    QString m_text;
    int m_status;
};

} // namespace korvel
