#pragma once

#include "TessiroKorvel/cards/CardContext.h"
#include "TessiroKorvel/cards/layout/View.h"

namespace korvel {

// The contents of the basic cards, laid out inside their card frame, which builds the
// context each is drawn from.
layout::View TodayCard(const CardContext& card);
layout::View WeekCard(const CardContext& card);
layout::View WeatherCard(const CardContext& card);
layout::View PhotoCard(const CardContext& card);
layout::View TodoCard(const CardContext& card);
layout::View NewsCard(const CardContext& card);
// The month as a grid of week rows with the events as bars, beside the nights away.
layout::View MonthCard(const CardContext& card);
// The stays away from home in the next three months, at most `maxRows` lines of them.
layout::View NightsAwayList(const CardContext& card, int maxRows);

// The outer margins of a basic card's column: 120 at the sides and 100 on top, 84 all
// round when compact, the bottom 0.6 × the top; they do not scale.
layout::EdgeInsets cardMargins(const CardLayout& layout);

// What the agenda-like cards share.
// The weather badge when the card's setup asks for weather and there is weather.
layout::View cardBadge(const CardContext& card, double topPadding);
// The heading block at the leading edge, the badge at the trailing one.
layout::View cardHeader(const layout::View& heading, const layout::View& badge);
// A sentence in place of an empty list: text at `size`, regular, in the secondary ink.
layout::View cardMessage(const CardContext& card, const QString& text, double size, const char* tag);
// The card's footer strip.
layout::View cardFooter(const CardContext& card);
// Header, rule, list and footer down the card, the footer pushed to the bottom; the whole
// column drawn smaller when the fullest list would otherwise run past the bottom margin.
layout::View cardColumn(const layout::View& header, double ruleAbove, double ruleBelow, const layout::View& list,
    const layout::View& footer);

} // namespace korvel
