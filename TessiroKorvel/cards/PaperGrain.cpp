#include "TessiroKorvel/cards/PaperGrain.h"

#include "TessiroKorvel/cards/GrainGenerator.h"

#include <QPainter>
#include <cmath>

namespace korvel {

using namespace layout;

std::int64_t grainDotCount(QSizeF size)
{
    const double area = size.width() * size.height();
    if (!std::isfinite(area) || size.width() <= 0 || size.height() <= 0)
        return 0;
    const double n = std::trunc(area / 190);
    return n < 9.2e18 ? std::int64_t(n) : 0;
}

std::vector<GrainDot> grainDots(QSizeF size, std::int64_t seed)
{
    const std::int64_t n = grainDotCount(size);
    std::vector<GrainDot> dots;
    dots.reserve(size_t(n));
    GrainGenerator generator(seed);
    for (std::int64_t i = 0; i < n; ++i) {
        const double x = generator.next() * size.width();
        const double y = generator.next() * size.height();
        const bool white = generator.next() > 0.5;
        dots.push_back({ QRectF(x, y, 2.2, 2.2), white });
    }
    return dots;
}

View PaperGrain(bool dark, std::int64_t seed)
{
    return Canvas([dark, seed](QPainter& painter, QSizeF size) {
        const double whiteOpacity = dark ? 0.05 : 0.1;
        const double blackOpacity = dark ? 0.1 : 0.05;
        const QColor white = QColor::fromRgbF(1, 1, 1, float(whiteOpacity));
        const QColor black = QColor::fromRgbF(0, 0, 0, float(blackOpacity));
        painter.setPen(Qt::NoPen);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const std::int64_t n = grainDotCount(size);
        GrainGenerator generator(seed);
        for (std::int64_t i = 0; i < n; ++i) {
            const double x = generator.next() * size.width();
            const double y = generator.next() * size.height();
            painter.setBrush(generator.next() > 0.5 ? white : black);
            painter.drawEllipse(QRectF(x, y, 2.2, 2.2));
        }
    });
}

} // namespace korvel
