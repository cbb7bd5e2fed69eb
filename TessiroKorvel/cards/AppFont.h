#pragma once

#include "TessiroKorvel/cards/layout/Font.h"

namespace korvel {

// The windows' typeface, in three cuts.
layout::Font appFont(double size, layout::Font::Weight weight);

} // namespace korvel
