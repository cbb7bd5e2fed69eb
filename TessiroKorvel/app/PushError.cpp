/*
 * Builds PushError values through one named factory per kind and turns each into a sentence. The
 * private constructor stores the kind, names and text, then computes description() once into
 * m_what. That way what() can hand out a C string that stays valid as long as the error lives.
 */
#include "TessiroKorvel/app/PushError.h"

namespace korvel {

PushError::PushError(Kind kind, QStringList names, QString text)
    : m_kind(kind)
    , m_names(std::move(names))
    , m_text(std::move(text))
{
    m_what = description().toStdString();
}

PushError PushError::needsAccess(QStringList names)
{
    return PushError(Kind::needsAccess, std::move(names), {});
}

PushError PushError::failed(QString text)
{
    return PushError(Kind::failed, {}, std::move(text));
}

PushError PushError::noTV()
{
    return PushError(Kind::noTV, {}, {});
}

PushError PushError::noCards()
{
    return PushError(Kind::noCards, {}, {});
}

PushError PushError::nothingDrawn()
{
    return PushError(Kind::nothingDrawn, {}, {});
}

PushError PushError::sandbox()
{
    return PushError(Kind::sandbox, {}, {});
}

QString PushError::description() const
{
    switch (m_kind) {
    case Kind::needsAccess:
        // The names are joined with " and ": Calendars and Photos give "waiting for permission to
        // read Calendars and Photos. Allow it in Settings …".
        return QStringLiteral("waiting for permission to read ") + m_names.join(QStringLiteral(" and "))
            + QStringLiteral(". Allow it in Settings (Calendar, To-do or Pictures), and the TVs update then");
    case Kind::failed:
        return m_text;
    case Kind::noTV:
        return QStringLiteral("no TV chosen yet (Walls › Frames or Apple TVs)");
    case Kind::noCards:
        return QStringLiteral("no cards are switched on");
    case Kind::nothingDrawn:
        return QStringLiteral("no cards could be drawn");
    case Kind::sandbox:
        return QStringLiteral("sandbox copy: the Frame is off limits, and no Apple TV is chosen");
    }
    // Reached only when m_kind holds a value outside the enum.
    return m_text;
}

} // namespace korvel
