#pragma once

#include "platform/Moment.h"

namespace korvel {

// Equal numbers must hash alike: minus zero compares equal to zero.
inline double hashable(double value) noexcept
{
    return value == 0 ? 0.0 : value;
}

inline double hashable(Moment moment) noexcept
{
    return hashable(moment.sinceReference());
}

} // namespace korvel
