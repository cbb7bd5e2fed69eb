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

namespace {

// A dot drawn once at each quarter-pixel offset, so ten thousand dots are blits rather
// than ten thousand antialiased ellipses.
class DotSprites
{
public:
    DotSprites(double side, const QColor& white, const QColor& black)
    {
        const int size = int(std::ceil(side)) + 2;
        for (int c = 0; c < 2; ++c)
            for (int q = 0; q < steps; ++q)
                for (int r = 0; r < steps; ++r) {
                    QImage sprite(size, size, QImage::Format_ARGB32_Premultiplied);
                    sprite.fill(Qt::transparent);
                    QPainter p(&sprite);
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setPen(Qt::NoPen);
                    p.setBrush(c == 0 ? black : white);
                    p.drawEllipse(QRectF(double(q) / steps, double(r) / steps, side, side));
                    p.end();
                    m_sprites[c][q][r] = sprite;
                }
    }

    void draw(QPainter& painter, QPointF at, bool white) const
    {
        const double fx = std::floor(at.x() * steps + 0.5) / steps;
        const double fy = std::floor(at.y() * steps + 0.5) / steps;
        const double ix = std::floor(fx);
        const double iy = std::floor(fy);
        const int q = int((fx - ix) * steps);
        const int r = int((fy - iy) * steps);
        painter.drawImage(QPointF(ix, iy), m_sprites[white ? 1 : 0][q][r]);
    }

private:
    static constexpr int steps = 4;
    QImage m_sprites[2][steps][steps];
};

} // namespace

View PaperGrain(bool dark, std::int64_t seed)
{
    return Canvas([dark, seed](QPainter& painter, QSizeF size) {
        const double whiteOpacity = dark ? 0.05 : 0.1;
        const double blackOpacity = dark ? 0.1 : 0.05;
        const QColor white = QColor::fromRgbF(1, 1, 1, float(whiteOpacity));
        const QColor black = QColor::fromRgbF(0, 0, 0, float(blackOpacity));
        const std::int64_t n = grainDotCount(size);
        if (n == 0)
            return;
        const QTransform toDevice = painter.transform();
        GrainGenerator generator(seed);
        if (toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 && toDevice.m11() == toDevice.m22()) {
            const DotSprites sprites(2.2 * toDevice.m11(), white, black);
            painter.save();
            painter.resetTransform();
            for (std::int64_t i = 0; i < n; ++i) {
                const double x = generator.next() * size.width();
                const double y = generator.next() * size.height();
                sprites.draw(painter, toDevice.map(QPointF(x, y)), generator.next() > 0.5);
            }
            painter.restore();
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (std::int64_t i = 0; i < n; ++i) {
            const double x = generator.next() * size.width();
            const double y = generator.next() * size.height();
            painter.setBrush(generator.next() > 0.5 ? white : black);
            painter.drawEllipse(QRectF(x, y, 2.2, 2.2));
        }
    });
}

} // namespace korvel
