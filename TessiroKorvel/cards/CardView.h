#pragma once

#include "TessiroKorvel/cards/CardFrame.h"
#include "TessiroKorvel/cards/layout/View.h"
#include "TessiroKorvel/model/CardKind.h"

#include <QImage>
#include <optional>

namespace korvel {

struct DashSnapshot;
class LocalCalendar;

// The view of any card: a plain picture, a basic card in its frame (and mat), or a deck
// position drawn as one of those. None for the kinds whose views are not drawn here yet
// (the month card and the all-in-one cards).
std::optional<layout::View> CardView(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar);

// The body of a basic kind for a layout; none for other kinds.
std::optional<layout::View> basicCard(CardKind kind, const DashSnapshot& snapshot, const CardLayout& layout);

// One picture filling a black 1920 × 1080 card.
layout::View PlainPicture(const std::optional<QImage>& image);

} // namespace korvel
