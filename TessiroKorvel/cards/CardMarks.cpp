/*
 * Small shared marks: a palette-coloured rule and a colour dot.
 */
#include "TessiroKorvel/cards/CardMarks.h"

#include "TessiroKorvel/cards/CardColor.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/layout/Shape.h"

namespace korvel {

using namespace layout;

View Rule()
{
    // The colour is read when laid out, from the nearest palette in the environment. The fixed
    // 3-point height with no width makes the rule span whatever width it is offered.
    return EnvironmentReader(
        [](const Environment& env) { return Rectangle().fill(cardPalette(env).rule).frame(std::nullopt, 3); });
}

View Dot(const QString& hex, double size)
{
    // The ring is drawn over the fill, so it shows on any dot colour.
    return ZStack({
                      Circle().fill(colorFromHex(hex)),
                      Circle().stroke(withOpacity(Qt::white, 0.35), 2),
                  })
        .frame(size, size);
}

} // namespace korvel
