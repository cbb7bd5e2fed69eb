#pragma once

#include "TessiroKorvel/cards/DynamicColor.h"

namespace korvel {

// The fixed colours of the program's own windows.
namespace UIPalette {
const DynamicColor& background();
const DynamicColor& surface();
const DynamicColor& line();
const DynamicColor& ink();
const DynamicColor& secondary();
const DynamicColor& accent();
const DynamicColor& accentDeep(); // in place of the accent while a push runs
} // namespace UIPalette

} // namespace korvel
