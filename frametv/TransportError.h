#pragma once

#include <QString>
#include <exception>
#include <string>

class QNetworkReply;

namespace vantrel {

// An HTTP request to a TV that failed below the reply: the program words each
// kind for the user.
class TransportError : public std::exception
{
public:
    enum class Kind { timedOut, cannotConnectToHost, networkConnectionLost, cannotFindHost, other };

    TransportError(Kind kind, QString text)
        : m_kind(kind)
        , m_text(std::move(text))
        , m_what(m_text.toStdString())
    {
    }
    // The failure of a reply that got no HTTP answer, in the reply's own words.
    static TransportError fromReply(const QNetworkReply& reply);

    Kind kind() const { return m_kind; }
    // The kind's name, for logs.
    static const char* name(Kind kind)
    {
        switch (kind) {
        case Kind::timedOut:
            return "timedOut";
        case Kind::cannotConnectToHost:
            return "cannotConnectToHost";
        case Kind::networkConnectionLost:
            return "networkConnectionLost";
        case Kind::cannotFindHost:
            return "cannotFindHost";
        case Kind::other:
            return "other";
        }
        return "other";
    }
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_text;
    std::string m_what;
};

} // namespace vantrel
