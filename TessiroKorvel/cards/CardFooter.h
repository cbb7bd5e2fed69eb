#pragma once

#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace korvel {

// The nearest whole number, halves away from zero; none for a value that is not finite or
// does not fit 64 bits, which the cards then treat as absent.
std::optional<std::int64_t> roundedWhole(double value);

// The short clock text of agenda rows: "9a", "9:30p" on a 12-hour locale, "9:00" otherwise.
QString compactTimeText(Moment moment, const LocalCalendar& calendar);

// A temperature as a whole number with the degree sign, "22°"; an em dash when not finite.
QString degreesText(double temperature);

} // namespace korvel
