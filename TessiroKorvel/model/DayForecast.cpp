#include "TessiroKorvel/model/DayForecast.h"

#include "TessiroKorvel/model/HashSupport.h"

namespace korvel {

size_t qHash(const DayForecast& d, size_t seed) noexcept
{
    return qHashMulti(seed, hashable(d.date), d.code, hashable(d.high), hashable(d.low), d.precipChance.has_value(),
        d.precipChance.value_or(0));
}

} // namespace korvel
