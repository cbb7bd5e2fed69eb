/*
 * Checks fillSpecks, which draws a list of coloured dot rectangles with a QPainter, against the
 * painter's own antialiased ellipses. A shared helper builds a fixed 40-dot grid and draws it onto
 * a grey image at 2x scale, either through fillSpecks or through drawEllipse, and optionally under
 * a clip. The tests then compare grey levels pixel by pixel. Together they pin down agreement in
 * two image formats, respect for the painter's clip, and paint order where dots overlap.
 */
#include "TessiroKorvel/cards/layout/Specks.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace korvel::layout;

namespace {

// Builds 40 dots in 5 rows of 8. Odd indices are translucent white and even ones nearly opaque
// black, so both light and dark alpha blends are drawn. The non-integer pitch places dot edges at
// varied sub-pixel offsets.
std::vector<Speck> grid()
{
    std::vector<Speck> specks;
    for (int i = 0; i < 40; ++i)
        specks.push_back({ QRectF(5 + (i % 8) * 12.3, 5 + (i / 8) * 11.7, 2.2, 2.2),
            i % 2 ? QColor(255, 255, 255, 120) : QColor(0, 0, 0, 200) });
    return specks;
}

// The 2x scale makes the 110x70 logical area fill the 220x140 image. The clip rectangle is in
// logical units, so it covers device columns 0 to 109.
QImage drawn(QImage::Format format, bool throughPainter, bool clipLeftHalf)
{
    QImage img(220, 140, format);
    img.fill(QColor(128, 128, 128));
    QPainter p(&img);
    p.scale(2, 2);
    if (clipLeftHalf)
        p.setClipRect(QRectF(0, 0, 55, 70));
    if (throughPainter) {
        // The painter's own ellipses, for comparison.
        p.setPen(Qt::NoPen);
        p.setRenderHint(QPainter::Antialiasing);
        for (const Speck& s : grid()) {
            p.setBrush(s.color);
            p.drawEllipse(s.rect);
        }
    } else {
        fillSpecks(p, grid());
    }
    return img;
}

} // namespace

TEST(SpecksTest, StampedSpecksMatchThePaintersEllipses)
{
    for (QImage::Format format : { QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied }) {
        // Records the format's enum value so a failure names which target it came from.
        SCOPED_TRACE(int(format));
        const QImage stamped = drawn(format, false, false);
        const QImage painted = drawn(format, true, false);
        double diff = 0;
        int worst = 0;
        for (int y = 0; y < stamped.height(); ++y)
            for (int x = 0; x < stamped.width(); ++x) {
                const int d = std::abs(qGray(stamped.pixel(x, y)) - qGray(painted.pixel(x, y)));
                diff += d;
                worst = std::max(worst, d);
            }
        // The same dots, edge pixels within a few levels of the painter's coverage.
        EXPECT_LT(diff / (stamped.width() * stamped.height()), 0.5);
        EXPECT_LT(worst, 40);
        // Device pixel (12,12): speck 0 sits at logical (5,5) with size 2.2, so its centre
        // (6.1,6.1) doubles to (12.2,12.2).
        EXPECT_LT(qGray(stamped.pixel(12, 12)), 60); // the first, dark speck's centre
    }
}

TEST(SpecksTest, ClippedSpecksStayInside)
{
    const QImage img = drawn(QImage::Format_RGB32, false, true);
    int outside = 0, inside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const bool changed = qGray(img.pixel(x, y)) != 128;
            (x >= 110 ? outside : inside) += changed;
        }
    // Requiring visible dots inside keeps the outside check from passing on an empty drawing.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

// Where two specks overlap, the later one lies on top, as with the painter, even when it
// is the left one or starts on a lower row.
TEST(SpecksTest, LaterSpeckLiesOnTopWhereTheyOverlap)
{
    const QColor blue(0, 0, 255), red(255, 0, 0);
    struct Case
    {
        const char* name;
        QRectF first;
        QRectF second;
    };
    const Case cases[] = {
        { "later one to the left", QRectF(6, 2, 8, 8), QRectF(2, 2, 8, 8) },
        { "later one above", QRectF(2, 6, 8, 8), QRectF(2, 2, 8, 8) },
        { "later one below", QRectF(2, 2, 8, 8), QRectF(2, 6, 8, 8) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(QColor(128, 128, 128));
        QPainter p(&img);
        // Blue is drawn first and red second, so red must win wherever they overlap.
        fillSpecks(p, { { c.first, blue }, { c.second, red } });
        p.end();
        // For the first case the intersection is (6,2,4,8), whose centre is (8,6).
        const QPoint overlap = (c.first & c.second).center().toPoint();
        EXPECT_EQ(img.pixelColor(overlap), red);
        // Mirrors the overlap point through the first speck's centre. In the first case, centre
        // (10,6) doubled is (20,12), minus (8,6) gives (12,6), which lies in the first speck only.
        EXPECT_EQ(img.pixelColor(c.first.center().toPoint() * 2 - overlap), blue);
    }
}
