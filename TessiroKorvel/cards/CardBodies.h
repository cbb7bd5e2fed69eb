#pragma once

#include "TessiroKorvel/cards/CardFrame.h"
#include "TessiroKorvel/cards/layout/View.h"

namespace korvel {

struct DashSnapshot;

// The contents of the basic cards, laid out inside their card frame, which supplies the
// palette and the layout. Each reads the palette and calendar from the environment.
layout::View TodayCard(const DashSnapshot& snapshot, const CardLayout& layout);
layout::View WeekCard(const DashSnapshot& snapshot, const CardLayout& layout);
layout::View WeatherCard(const DashSnapshot& snapshot, const CardLayout& layout);
layout::View PhotoCard(const DashSnapshot& snapshot, const CardLayout& layout);
layout::View TodoCard(const DashSnapshot& snapshot, const CardLayout& layout);
layout::View NewsCard(const DashSnapshot& snapshot, const CardLayout& layout);

// The outer margins of a basic card's column: 120 at the sides and 100 on top, 84 all
// round when compact, the bottom 0.6 × the top; they do not scale.
layout::EdgeInsets cardMargins(const CardLayout& layout);

} // namespace korvel
