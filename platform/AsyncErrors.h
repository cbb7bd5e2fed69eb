#pragma once

#include <QString>
#include <exception>
#include <string>

namespace korvel {

// The work was stopped through its cancel token.
class Cancelled : public std::exception
{
public:
    const char* what() const noexcept override { return "the operation was cancelled"; }
};

// A time limit ran out; `label` names what was awaited.
class TimedOut : public std::exception
{
public:
    explicit TimedOut(QString label)
        : m_label(std::move(label))
        , m_what(("timed out waiting for " + m_label).toStdString())
    {
    }
    const QString& label() const { return m_label; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_label;
    std::string m_what;
};

// A socket failed or was closed. `closedByPeer` tells an orderly end of the
// stream from a network error; `cancelled` a close from our own side.
class SocketError : public std::exception
{
public:
    enum class Reason { network, closedByPeer, cancelled };

    SocketError(Reason reason, QString text)
        : m_reason(reason)
        , m_text(std::move(text))
        , m_what(m_text.toStdString())
    {
    }
    Reason reason() const { return m_reason; }
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_what.c_str(); }

    // Qt's wording for a transfer stopped from our side.
    static SocketError cancelled() { return SocketError(Reason::cancelled, QStringLiteral("Operation canceled")); }

private:
    Reason m_reason;
    QString m_text;
    std::string m_what;
};

} // namespace korvel
