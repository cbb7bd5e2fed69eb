/*
 * Reads and writes a countdown as a JSON object holding its id, title and date. It also counts
 * whole calendar days between two moments, and it hashes a countdown over the same three fields
 * that equality compares.
 */
#include "TessiroKorvel/model/Countdown.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <QDate>

namespace korvel {

Countdown Countdown::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    return Countdown {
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
    // A negative count means the target's day is earlier than the reference's. A count of zero,
    // the same day, is kept.
    const int days = calendar.daysBetweenDates(reference, target);
    if (days < 0)
        return std::nullopt;
    return days;
}

size_t qHash(const Countdown& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.id << value.title << value.date).value();
}

} // namespace korvel
