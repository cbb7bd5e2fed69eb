#pragma once

#include <QString>
#include <exception>
#include <string>

namespace korvel {

// Why a web page could not be drawn; `description()` is the short text the card keeps
// for the user and the log.
class PageError : public std::exception
{
public:
    enum class Kind {
        failed, // `message` says why ("the site answered 404")
        timedOut,
        noPicture,
        untrusted,
        offline,
        noSuchSite,
        notAnswering,
        tooSlow,
        cancelled,
        other, // the engine's own words are in `message`
    };

    explicit PageError(Kind kind, QString message = {});
    static PageError failed(QString message) { return PageError(Kind::failed, std::move(message)); }
    // The browser engine's network error numbers (negative, as the engine reports them).
    static PageError fromNetworkError(int code, QString engineText);

    Kind kind() const { return m_kind; }
    QString description() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_message;
    std::string m_what;
};

} // namespace korvel
