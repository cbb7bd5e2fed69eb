/*
 * Picks the fonts a card type's titles and body text are drawn in. Titles get a fixed weight and
 * design per type. For body text, the system-font types keep the weight asked for, while each
 * named-face type picks a face from its family by weight. Some named faces also scale the size by
 * a fixed factor.
 */
#include "TessiroKorvel/model/CardType.h"

namespace korvel {
namespace {

using Weight = CardFont::Weight;
using Design = CardFont::Design;

// Bold, heavy and black all map to a family's bold face.
bool isHeavy(Weight weight)
{
    return weight == Weight::bold || weight == Weight::heavy || weight == Weight::black;
}

} // namespace

CardFont CardType::titleFont(double size) const
{
    switch (value()) {
    case classic:
        return CardFont::system(size, Weight::semibold, Design::serif);
    case rounded:
        return CardFont::system(size, Weight::bold, Design::rounded);
    case playful:
        return CardFont::named(QStringLiteral("Pommely-Regular"), size);
    case poster:
        // Scaled to 94 percent, so a 20-point title becomes 18.8 points.
        return CardFont::named(QStringLiteral("Futura-Bold"), size * 0.94);
    case typewriter:
        return CardFont::named(QStringLiteral("AmericanTypewriter-Semibold"), size * 0.94);
    }
    // Only reached for a value outside the five cases; falls back to the plain system font.
    return CardFont::system(size, Weight::regular, Design::standard);
}

CardFont CardType::textFont(double size, CardFont::Weight weight) const
{
    const bool heavy = isHeavy(weight);
    const bool semibold = weight == Weight::semibold;
    const bool medium = weight == Weight::medium;
    switch (value()) {
    case classic:
        // System-font types pass the weight through unchanged.
        return CardFont::system(size, weight, Design::standard);
    case rounded:
        return CardFont::system(size, weight, Design::rounded);
    case playful:
        // Playful has no medium face, so medium and every weight below semibold get the regular
        // face.
        return CardFont::named(heavy ? QStringLiteral("Tallicot-Bold")
                : semibold           ? QStringLiteral("Tallicot-Semibold")
                                     : QStringLiteral("Tallicot-Regular"),
            size);
    case poster:
        // Poster is the only family here with a separate medium face.
        return CardFont::named(heavy ? QStringLiteral("AvenirNext-Bold")
                : semibold           ? QStringLiteral("AvenirNext-DemiBold")
                : medium             ? QStringLiteral("AvenirNext-Medium")
                                     : QStringLiteral("AvenirNext-Regular"),
            size * 0.96);
    case typewriter:
        // Medium shares the semibold face here, and text shrinks to 90 percent, so 20 points
        // becomes 18.
        return CardFont::named(heavy ? QStringLiteral("AmericanTypewriter-Bold")
                : semibold || medium ? QStringLiteral("AmericanTypewriter-Semibold")
                                     : QStringLiteral("AmericanTypewriter"),
            size * 0.9);
    }
    return CardFont::system(size, weight, Design::standard);
}

} // namespace korvel
