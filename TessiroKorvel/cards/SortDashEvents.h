#pragma once

#include "TessiroKorvel/model/DashEvent.h"

#include <functional>
#include <vector>

namespace korvel {

// Sorts in place, stably: events equal in the order keep their places.
void sortDashEventArray(
    std::vector<DashEvent>& events, const std::function<bool(const DashEvent& a, const DashEvent& b)>& lessThan);

} // namespace korvel
