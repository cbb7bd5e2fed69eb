/*
 * Paints the placeholder photo. The seed picks one of three palettes. A vertical gradient runs
 * between the palette's first two colours, then two translucent wave bands rise from the bottom
 * edge in its second and third colours. Drawing happens in points, with y growing upward, on a
 * bitmap with twice as many pixels each way.
 */
#include "TessiroKorvel/model/SamplePicture.h"

#include <QColorSpace>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace korvel {

namespace {

using Palette = std::array<QColor, 3>;

const std::array<Palette, 3>& palettes()
{
    // Each palette goes from light to dark: the first two colours make the gradient and the last
    // two make the bands.
    static const std::array<Palette, 3> all = { {
        { QColor::fromRgbF(0.98f, 0.80f, 0.62f), QColor::fromRgbF(0.86f, 0.47f, 0.42f),
            QColor::fromRgbF(0.33f, 0.25f, 0.40f) },
        { QColor::fromRgbF(0.74f, 0.86f, 0.90f), QColor::fromRgbF(0.40f, 0.60f, 0.70f),
            QColor::fromRgbF(0.16f, 0.29f, 0.36f) },
        { QColor::fromRgbF(0.93f, 0.90f, 0.74f), QColor::fromRgbF(0.56f, 0.69f, 0.47f),
            QColor::fromRgbF(0.22f, 0.36f, 0.27f) },
    } };
    return all;
}

// |seed| mod 3 without negating the seed: -INT_MIN does not fit in an int.
int paletteIndex(int seed)
{
    const int remainder = seed % 3;
    // A seed of -7 gives remainder -1 and so index 1; a seed of 7 also gives 1. The result is
    // always 0, 1 or 2.
    return remainder < 0 ? -remainder : remainder;
}

QPainterPath bandOutline(double width, double height, int seed, int v)
{
    // Wave heights are set for a 1080-point height and scaled by s: 1 in landscape, about 1.33 in
    // portrait.
    const double s = height / 1080.0;
    // Band 1 reaches 230·s above the bottom and band 2 only 80·s, so the second band lies lower
    // and is painted over the first.
    const double base = (380.0 - 150.0 * v) * s;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(0, 0);
    path.lineTo(0, base);
    // The wave is a polyline sampled every 40 points. It sums two sines with amplitudes 90·s and
    // 40·s, and only the first is shifted by the seed, so each seed moves the wave. The final line
    // to (width, 0) closes the shape along the bottom.
    for (int x = 0; x <= int(width); x += 40) {
        const double y
            = base + 90.0 * s * std::sin(x / (90.0 * v + 260.0) + double(seed) + v) + 40.0 * s * std::sin(x / 97.0 + v);
        path.lineTo(x, y);
    }
    path.lineTo(width, 0);
    path.closeSubpath();
    return path;
}

} // namespace

std::optional<QImage> drawSamplePicture(int seed, bool portrait)
{
    const double width = portrait ? 1080 : 1920;
    const double height = portrait ? 1440 : 1080;
    // Twice the point size in each direction: 1920 × 1080 points becomes 3840 × 2160 pixels. A
    // null image, for instance when allocation fails, gives none.
    QImage image(int(width) * 2, int(height) * 2, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    image.setColorSpace(QColorSpace::SRgb);

    // paletteIndex keeps the index between 0 and 2, even for negative seeds.
    const Palette& palette = palettes()[size_t(paletteIndex(seed))];

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Points, with the origin at the bottom-left corner and y growing upwards.
    painter.scale(2, 2);
    painter.translate(0, height);
    painter.scale(1, -1);

    // After the flip, y = height is the top edge, so the first colour sits at the top and fades
    // into the second at the bottom.
    QLinearGradient gradient(width / 2, height, width / 2, 0);
    gradient.setColorAt(0, palette[0]);
    gradient.setColorAt(1, palette[1]);
    painter.fillRect(QRectF(0, 0, width, height), gradient);

    painter.setPen(Qt::NoPen);
    for (int v = 1; v <= 2; ++v) {
        // Band v takes palette colour v at 90% opacity, so the gradient and the other band show
        // faintly through.
        QColor band = palette[size_t(v)];
        band.setAlphaF(0.9f);
        painter.setBrush(band);
        painter.drawPath(bandOutline(width, height, seed, v));
    }
    // Painting ends before the image is returned, so the painter no longer works on it.
    painter.end();
    return image;
}

} // namespace korvel
