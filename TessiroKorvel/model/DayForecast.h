#pragma once

#include "platform/Moment.h"

#include <QHashFunctions>
#include <optional>

namespace korvel {

// One day of the forecast; temperatures are in the report's unit.
struct DayForecast
{
    Moment date; // a moment within the day
    int code = 0; // WMO weather code
    double high = 0;
    double low = 0;
    std::optional<int> precipChance; // percent

    bool operator==(const DayForecast&) const = default;
};

size_t qHash(const DayForecast& day, size_t seed = 0) noexcept;

} // namespace korvel
