/*
 * Draws a fixed paper speckle. The area sets how many dots, a seeded generator places each dot and
 * picks its shade, and the canvas paints them as translucent specks. The dots are rebuilt from the
 * seed on every draw rather than stored.
 */
#include "TessiroKorvel/cards/PaperGrain.h"

#include "TessiroKorvel/cards/GrainGenerator.h"
#include "TessiroKorvel/cards/layout/Specks.h"

#include <cmath>

namespace korvel {

using namespace layout;

std::int64_t grainDotCount(QSizeF size)
{
    const double area = size.width() * size.height();
    if (!std::isfinite(area) || size.width() <= 0 || size.height() <= 0)
        return 0;
    // One dot per 190 square units: 400 × 300 gives 631.
    const double n = std::trunc(area / 190);
    // A count too large for int64 gives no dots at all.
    return n < 9.2e18 ? std::int64_t(n) : 0;
}

std::vector<GrainDot> grainDots(QSizeF size, std::int64_t seed)
{
    const std::int64_t n = grainDotCount(size);
    std::vector<GrainDot> dots;
    dots.reserve(size_t(n));
    GrainGenerator generator(seed);
    for (std::int64_t i = 0; i < n; ++i) {
        // Three draws per dot, in the order x, y, shade; reordering them changes every pattern.
        const double x = generator.next() * size.width();
        const double y = generator.next() * size.height();
        const bool white = generator.next() > 0.5;
        // Dots are placed by their top-left corner, so they may pass the right and bottom edges by
        // up to 2.2.
        dots.push_back({ QRectF(x, y, 2.2, 2.2), white });
    }
    return dots;
}

View PaperGrain(bool dark, std::int64_t seed)
{
    return Canvas([dark, seed](QPainter& painter, QSizeF size) {
        // Dark paper gets whites at 0.05 and blacks at 0.1; light paper the reverse.
        const QColor white = QColor::fromRgbF(1, 1, 1, dark ? 0.05f : 0.1f);
        const QColor black = QColor::fromRgbF(0, 0, 0, dark ? 0.1f : 0.05f);
        const std::vector<GrainDot> dots = grainDots(size, seed);
        std::vector<Speck> specks;
        specks.reserve(dots.size());
        for (const GrainDot& dot : dots)
            specks.push_back({ dot.rect, dot.white ? white : black });
        fillSpecks(painter, specks);
    });
}

} // namespace korvel
