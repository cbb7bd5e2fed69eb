#include "TessiroKorvel/cards/CardFooter.h"

#include <cmath>

namespace korvel {

std::optional<std::int64_t> roundedWhole(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 itself does not fit; everything below it does.
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(rounded);
}

QString compactTimeText(Moment moment, const LocalCalendar& calendar)
{
    QString format = calendar.pattern(QStringLiteral("j"));
    if (format.isEmpty())
        format = QStringLiteral("h a");
    const LocalCalendar::Parts parts = calendar.parts(moment);
    if (format.contains(QLatin1Char('a'))) {
        const int h12 = parts.hour % 12 == 0 ? 12 : parts.hour % 12;
        QString text = parts.minute == 0 ? QString::number(h12)
                                         : QString::asprintf("%d:%02d", h12, parts.minute);
        text += parts.hour < 12 ? QLatin1Char('a') : QLatin1Char('p');
        return text;
    }
    return QString::asprintf("%d:%02d", parts.hour, parts.minute);
}

QString degreesText(double temperature)
{
    const std::optional<std::int64_t> whole = roundedWhole(temperature);
    if (!whole)
        return QStringLiteral("\u2014");
    return QString::number(*whole) + QChar(0x00B0);
}

} // namespace korvel
