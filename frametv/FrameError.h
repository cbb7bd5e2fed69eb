#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>

namespace vantrel {

// The Frame library's error: a kind plus the sentence that logs, banners and
// the command line show unchanged.
class FrameError : public std::exception
{
public:
    enum class Kind {
        connectionFailed,
        // Our own side closed the link under a running operation (its time limit, or its owner).
        interrupted,
        timeout,
        // The TV's channel did not open in time: its art service pauses while the TV is busy.
        channelTimeout,
        tvError,
        badResponse,
        unsupported,
        notConnected,
        unauthorized,
    };

    static FrameError connectionFailed(QString text) { return FrameError(Kind::connectionFailed, std::move(text)); }
    static FrameError interrupted(QString text) { return FrameError(Kind::interrupted, std::move(text)); }
    static FrameError timeout(QString label) { return FrameError(Kind::timeout, std::move(label)); }
    static FrameError channelTimeout(QString label) { return FrameError(Kind::channelTimeout, std::move(label)); }
    static FrameError tvError(QString request, std::optional<qint64> code)
    {
        return FrameError(Kind::tvError, std::move(request), code);
    }
    static FrameError badResponse(QString text) { return FrameError(Kind::badResponse, std::move(text)); }
    static FrameError unsupported(QString text) { return FrameError(Kind::unsupported, std::move(text)); }
    static FrameError notConnected() { return FrameError(Kind::notConnected, {}); }
    static FrameError unauthorized() { return FrameError(Kind::unauthorized, {}); }

    Kind kind() const { return m_kind; }
    // The payload: the text, the awaited label, or the refused request's name.
    const QString& text() const { return m_text; }
    // The TV's error code of a refused request.
    std::optional<qint64> code() const { return m_code; }

    QString description() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    bool operator==(const FrameError& other) const
    {
        return m_kind == other.m_kind && m_text == other.m_text && m_code == other.m_code;
    }

private:
    FrameError(Kind kind, QString text, std::optional<qint64> code = {});

    Kind m_kind;
    QString m_text;
    std::optional<qint64> m_code;
    std::string m_what;
};

} // namespace vantrel
