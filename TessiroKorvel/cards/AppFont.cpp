/*
 * Maps each font weight to one of three named cuts of one typeface at the requested size.
 */
#include "TessiroKorvel/cards/AppFont.h"

namespace korvel {

layout::Font appFont(double size, layout::Font::Weight weight)
{
    using W = layout::Font::Weight;
    switch (weight) {
    case W::bold:
    case W::heavy:
    case W::black:
        return layout::Font::named(QStringLiteral("Tallicot-Bold"), size);
    case W::semibold:
    case W::medium:
        return layout::Font::named(QStringLiteral("Tallicot-Semibold"), size);
    case W::regular:
    case W::light:
    case W::thin:
    case W::ultraLight:
        return layout::Font::named(QStringLiteral("Tallicot-Regular"), size);
    }
    // Reached only for a weight outside the listed cases, which falls back to the regular cut.
    return layout::Font::named(QStringLiteral("Tallicot-Regular"), size);
}

} // namespace korvel
