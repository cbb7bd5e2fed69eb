/*
 * Computes dayNoon by shifting twelve hours, taking that local day's start, then setting its clock
 * to noon.
 */
#include "TessiroKorvel/sources/DayNoon.h"

namespace korvel {

Moment dayNoon(Moment providerDate, const LocalCalendar& calendar)
{
    const Moment day = calendar.startOfDay(providerDate.plusSeconds(12 * 3600));
    return calendar.settingTime(day, 12, 0, 0).value_or(providerDate);
}

} // namespace korvel
