#pragma once

#include "TessiroKorvel/cards/layout/View.h"
#include "TessiroKorvel/model/WeatherReport.h"

namespace korvel {

// The corner weather summary: symbol and temperature now, the description and tomorrow.
layout::View WeatherBadge(const WeatherReport& weather, double scale, bool compact);

} // namespace korvel
