#pragma once

#include "frametv/PinStore.h"
#include "platform/Clock.h"

#include <memory>

namespace vantrel {

// What every connection to a TV is given: the clock its time limits run on
// and the store of TV certificate pins.
struct LinkContext
{
    std::shared_ptr<PinStore> pins;
    std::shared_ptr<korvel::Clock> clock = korvel::systemClock();
};

} // namespace vantrel
