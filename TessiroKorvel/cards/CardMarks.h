#pragma once

#include "TessiroKorvel/cards/layout/View.h"

#include <QString>

namespace korvel {

// The dividing line under a card's heading: 3 points of the palette's rule colour, full width.
layout::View Rule();
// A small filled colour dot with a faint white ring.
layout::View Dot(const QString& hex, double size);

} // namespace korvel
