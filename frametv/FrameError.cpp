/*
 * Builds the text of a `FrameError`. The constructor fills `m_what` once from `description()`, so
 * `what()` returns a pointer into a string the error itself owns.
 */
#include "FrameError.h"

namespace vantrel {

FrameError::FrameError(Kind kind, QString text, std::optional<qint64> code)
    : m_kind(kind)
    , m_text(std::move(text))
    , m_code(code)
{
    m_what = description().toStdString();
}

QString FrameError::description() const
{
    // `connectionFailed` and `interrupted` share one wording, as do `timeout` and
    // `channelTimeout`, so only `kind()` separates them. A `tvError` for request "upload" with no
    // code reads "`upload` failed with error unknown".
    switch (m_kind) {
    case Kind::connectionFailed:
    case Kind::interrupted:
        return QStringLiteral("connection failed: ") + m_text;
    case Kind::timeout:
    case Kind::channelTimeout:
        return QStringLiteral("timed out waiting for ") + m_text;
    case Kind::tvError:
        return QStringLiteral("`%1` failed with error %2")
            .arg(m_text, m_code ? QString::number(*m_code) : QStringLiteral("unknown"));
    case Kind::badResponse:
        return QStringLiteral("bad response: ") + m_text;
    case Kind::unsupported:
        return QStringLiteral("unsupported: ") + m_text;
    case Kind::notConnected:
        return QStringLiteral("not connected");
    case Kind::unauthorized:
        return QStringLiteral("the TV refused the connection (pairing denied)");
    }
    return {};
}

} // namespace vantrel
