#include "TessiroKorvel/model/Countdown.h"

#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QDate>

namespace korvel {

Countdown Countdown::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    return Countdown{
        reader.required<QUuid>("id"),
        reader.required<QString>("title"),
        reader.required<Moment>("date"),
    };
}

Json Countdown::toJson() const
{
    return JsonWriter().add("id", id).add("title", title).add("date", date).take();
}

std::optional<int> wholeDaysBetween(Moment target, Moment reference, const LocalCalendar& calendar)
{
    // Count the dates, not the time between the starts of the days: where a clock change
    // skips midnight the day starts at 01:00, less than a day before the next midnight.
    const LocalCalendar::Parts from = calendar.parts(reference);
    const LocalCalendar::Parts to = calendar.parts(target);
    const qint64 days = QDate(from.year, from.month, from.day).daysTo(QDate(to.year, to.month, to.day));
    if (days < 0)
        return std::nullopt;
    return int(days);
}

} // namespace korvel
