#pragma once

#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

namespace korvel {

// The moment under which a forecast day is stored: local noon of the calendar day
// that holds the provider's date plus twelve hours. A day the provider dates at
// the place's midnight so lands on the local day on which the place's noon falls,
// whatever the two zones. The provider's date unchanged when noon cannot be set.
Moment dayNoon(Moment providerDate, const LocalCalendar& calendar);

} // namespace korvel
