/*
 * Converts Moments to RFC 3339 text and back, and reads that text as a JSON value. parse checks
 * the shape with one pattern, then the ranges, then adds up seconds since the Unix epoch from the
 * date's UTC midnight, the time of day, the fraction and the offset; read wraps parse in the
 * codec's JSON errors.
 */
#include "platform/IsoDate.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace korvel {

QString IsoDate::format(Moment moment)
{
    // Floor, not truncation, so a moment before 1970 goes to the earlier second: -0.5 becomes -1,
    // which is 1969-12-31T23:59:59Z.
    const qint64 seconds = qint64(std::floor(moment.unixSeconds()));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

std::optional<Moment> IsoDate::parse(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(\.\d+)?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch match = pattern.match(text.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    // QDate refuses days such as 02-30, and a leap second of 60 is refused here.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    double unix
        = double(QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch()) + hour * 3600.0 + minute * 60.0 + second;
    if (match.hasCaptured(7))
        unix += match.capturedView(7).toDouble();
    if (match.hasCaptured(9)) {
        const int offsetHours = number(10), offsetMinutes = number(11);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const double offset = offsetHours * 3600.0 + offsetMinutes * 60.0;
        // A '+' offset means local time is ahead of UTC, so it is taken away: 10:00+02:00 becomes
        // 08:00Z.
        unix += match.capturedView(9) == u'+' ? -offset : offset;
    }
    return Moment::fromUnix(unix);
}

Moment IsoDate::read(const Json& json, const JsonPath& path)
{
    if (!json.is_string())
        throw JsonError::typeMismatch(path, "a date string");
    const auto moment = parse(QString::fromStdString(json.get_ref<const std::string&>()));
    if (!moment)
        throw JsonError::dataCorrupted(path, "The text is not an ISO 8601 date.");
    return *moment;
}

} // namespace korvel
