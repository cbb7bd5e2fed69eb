#pragma once

#include "TessiroKorvel/cards/CardFrame.h"
#include "TessiroKorvel/cards/layout/Environment.h"
#include "TessiroKorvel/cards/layout/View.h"
#include "TessiroKorvel/model/CardKind.h"

#include <QImage>
#include <optional>

namespace korvel {

struct CardContext;
struct DashSnapshot;
class LocalCalendar;

// A card's view and the colour scheme it is drawn in (dark for the night and plum papers),
// both from the look in force, which is worked out once.
struct CardScene
{
    layout::View view;
    layout::ColorScheme scheme = layout::ColorScheme::light;
};

// Any card: a plain picture, a basic card in its frame (and mat), a deck position drawn as
// one of those, or an all-in-one card. None for a kind that is not drawn.
std::optional<CardScene> cardScene(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar);
// The view of `cardScene`.
std::optional<layout::View> CardView(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar);

// The body of the context's kind, for a basic kind; none for other kinds.
std::optional<layout::View> basicCard(const CardContext& card);

// One picture filling a black 1920 × 1080 card.
layout::View PlainPicture(const std::optional<QImage>& image);

} // namespace korvel
