/*
 * Sorts events with std::stable_sort, so a second sort by one key keeps the first sort's order
 * among equal events.
 */
#include "TessiroKorvel/cards/SortDashEvents.h"

#include <algorithm>

namespace korvel {

void sortDashEventArray(
    std::vector<DashEvent>& events, const std::function<bool(const DashEvent& a, const DashEvent& b)>& lessThan)
{
    std::stable_sort(events.begin(), events.end(), lessThan);
}

} // namespace korvel
