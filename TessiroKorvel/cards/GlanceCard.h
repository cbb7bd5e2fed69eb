#pragma once

#include "TessiroKorvel/cards/layout/View.h"
#include "platform/LocalCalendar.h"

#include <QImage>
#include <memory>
#include <optional>
#include <vector>

namespace korvel {

struct DashSnapshot;

// One all-in-one card, 1920 × 1080, in the layout of its deck card's glance style: the
// panel frosted over the picture (or on paper), spread over the whole card, or beside a
// picture column. `variant` is the card's place among the twelve (0 for glance1); an odd
// one puts the frosted panel on the right.
layout::View GlanceCard(std::shared_ptr<const DashSnapshot> snapshot, int variant, std::optional<QImage> background,
    std::vector<QImage> pictures, const LocalCalendar& calendar);

} // namespace korvel
