/*
 * Writes QUuid values as upper-case text, and checks the exact 8-4-4-4-12 shape itself before
 * QUuid::fromString. On its own, fromString also accepts forms such as braces.
 */
#include "platform/Uuid.h"

#include <cctype>

namespace korvel {

QString Uuid::toText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> Uuid::fromText(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        // Non-ASCII characters are passed as 0, which is not a hex digit, so std::isxdigit never
        // sees an out-of-range value.
        if (hyphenPlace ? c != u'-' : !std::isxdigit(c < 128 ? int(c) : 0))
            return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    // fromString returns a null UUID on failure, so a null result is accepted only when the text
    // is the nil form itself.
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

QUuid Uuid::random()
{
    return QUuid::createUuid();
}

} // namespace korvel
