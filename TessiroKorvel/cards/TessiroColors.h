#pragma once

#include "TessiroKorvel/cards/DynamicColor.h"
#include "TessiroKorvel/model/Channel.h"
#include "TessiroKorvel/model/TessiroColor.h"

#include <vector>

namespace korvel::tessiroColor {

// The colours of the named colours that channels, people's chips and tags are drawn in.
DynamicColor color(TessiroColor c); // the solid
DynamicColor onColor(TessiroColor c); // text on the solid
DynamicColor tint(TessiroColor c); // a soft background
DynamicColor tintInk(TessiroColor c); // text on the tint

// "Teal", "Coral", …
QString title(TessiroColor c);

// The colour for a new channel: its kind's own unless taken, else the first free one.
TessiroColor suggestedForChannel(const Channel::Kind& kind, const std::vector<TessiroColor>& inUse);

} // namespace korvel::tessiroColor
