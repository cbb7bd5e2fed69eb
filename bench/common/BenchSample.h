#pragma once

#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/model/DeckCard.h"
#include "platform/LocalCalendar.h"

#include <chrono>
#include <vector>

// What the drawing benchmarks draw, and how they time it.
namespace korvel::bench {

double secondsSince(std::chrono::steady_clock::time_point start);

// The sample household's week with the default settings, at 10:00 on Wednesday 14 October 2026
// as `calendar` reads it, with the first sample picture behind the photo card.
DashSnapshot sampleSnapshot(const LocalCalendar& calendar);

// The starters that draw as a basic card, the month aside, or over a picture.
std::vector<DeckCard> drawnStarters();

} // namespace korvel::bench
