/*
 * Turns colour text into a QColor for the cards. colorFromHex trims spaces and tabs, drops one
 * leading "#", and hands the rest to parseHex, which reads a signed base-16 number into 64 bits.
 * If parseHex gives nothing, colorFromHex substitutes the grey fallback. The low 24 bits of the
 * number become red, green and blue.
 */
#include "TessiroKorvel/cards/CardColor.h"

#include <cstdint>
#include <optional>

namespace korvel {

namespace {

bool isTrimmed(QChar c)
{
    // Space separators and the tab; line breaks stay and make the text unreadable.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

std::optional<std::uint64_t> parseHex(QStringView text)
{
    bool negative = false;
    // Only one sign is taken off. In "+-1" the "-" then fails as a digit.
    if (!text.isEmpty() && (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    // A bare sign, or no text at all, is unreadable.
    if (text.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return std::nullopt;
        // Shifting in one more digit would push bits past 64, so a 17th significant digit fails
        // rather than wrapping.
        if (value > (UINT64_MAX >> 4))
            return std::nullopt;
        value = (value << 4) | std::uint64_t(digit);
    }
    // An unsigned number takes a minus sign only in front of zero.
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

} // namespace

QColor colorFromHex(QStringView text)
{
    while (!text.isEmpty() && isTrimmed(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isTrimmed(text.back()))
        text.chop(1);
    if (text.startsWith(QLatin1Char('#')))
        text = text.mid(1);
    // Bits above 24 are ignored. "#FF1A2B3C" reads as 0xFF1A2B3C, and its low bytes give red 0x1A,
    // green 0x2B and blue 0x3C.
    const std::uint64_t value = parseHex(text).value_or(0x888888);
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

} // namespace korvel
