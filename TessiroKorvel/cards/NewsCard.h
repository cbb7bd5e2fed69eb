#pragma once

#include "TessiroKorvel/model/Headline.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <optional>
#include <vector>

namespace korvel {

struct DashSnapshot;

// How old a headline is: "just now", "12 min ago", "3 h ago", else its date; none without a date.
std::optional<QString> headlineAgeText(const Headline& headline, Moment now, const LocalCalendar& calendar);
// A headline's identity: its link, else its source and title.
QString headlineID(const Headline& headline);
// The headlines that fit the news card's height, estimated by title length.
std::vector<Headline> visibleHeadlines(const DashSnapshot& snapshot, bool compact);

} // namespace korvel
