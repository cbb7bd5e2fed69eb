#pragma once

#include "platform/JsonCodec.h"
#include "platform/LocalCalendar.h"
#include "platform/Uuid.h"

#include <optional>

namespace korvel {

// A countdown shown on the cards.
struct Countdown
{
    QUuid id = Uuid::random();
    QString title;
    Moment date;

    bool operator==(const Countdown&) const = default;

    // Strict.
    static Countdown fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Whole calendar days from the reference's day to the target's day; none when the
// target's day lies before the reference's.
std::optional<int> wholeDaysBetween(Moment target, Moment reference, const LocalCalendar& calendar);

// Over the same fields as equality.
size_t qHash(const Countdown& value, size_t seed = 0) noexcept;

} // namespace korvel
