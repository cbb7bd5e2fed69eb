/*
 * Defines the fixed colours of the program's own windows, each a DynamicColor built from a dark
 * and a light hex value.
 */
#include "TessiroKorvel/cards/UIPalette.h"

namespace korvel {

namespace UIPalette {

// Each expansion defines one accessor whose function-local static is built on the first call and
// then returned by reference. C++ runs that initialisation only once, even if threads race on the
// first call.
#define KORVEL_UI_COLOUR(name, dark, light)                                                                            \
    const DynamicColor& name()                                                                                         \
    {                                                                                                                  \
        static const DynamicColor c = dynamicColor(QStringLiteral(dark), QStringLiteral(light));                       \
        return c;                                                                                                      \
    }

// The first string is the dark value and the second the light one.
KORVEL_UI_COLOUR(background, "#1d171c", "#fbf6ea")
KORVEL_UI_COLOUR(surface, "#2b232a", "#ffffff")
KORVEL_UI_COLOUR(line, "#45393f", "#eadfcb")
KORVEL_UI_COLOUR(ink, "#f3e9e6", "#3b2230")
KORVEL_UI_COLOUR(secondary, "#c9b5bf", "#6b4a5a")
KORVEL_UI_COLOUR(accent, "#f0665c", "#f0665c")
KORVEL_UI_COLOUR(accentDeep, "#d9524a", "#d9524a")

#undef KORVEL_UI_COLOUR

} // namespace UIPalette

} // namespace korvel
