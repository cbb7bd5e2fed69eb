#pragma once

#include "TessiroKorvel/cards/CardFrame.h"
#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/layout/View.h"
#include "TessiroKorvel/model/CardKind.h"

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

// What the agenda-like cards share.
// The weather badge of a card whose setup asks for weather, when there is weather.
layout::View cardBadge(const DashSnapshot& snapshot, CardKind kind, const CardLayout& layout, double topPadding);
// The heading block at the leading edge, the badge at the trailing one.
layout::View cardHeader(const layout::View& heading, const layout::View& badge);
// A sentence in place of an empty list: text at `size`, regular, in the secondary ink.
layout::View cardMessage(const QString& text, const CardPalette& p, double size, const char* tag);
// Header, rule, list and footer down the card, the footer pushed to the bottom.
layout::View cardColumn(const layout::View& header, double ruleAbove, double ruleBelow, const layout::View& list,
    const layout::View& footer);

} // namespace korvel
