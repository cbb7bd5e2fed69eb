/*
 * Checks the two blurs: gaussianBlur on a one-byte alpha mask with transparent edges, and
 * opaqueBlur on RGB32 pictures. The first test spreads a lone square and checks that its alpha
 * total, reach and symmetry hold. The second checks that opaqueBlur keeps the size and opaque
 * edges, greys a checkerboard and leaves a flat colour as it was.
 */
#include "TessiroKorvel/cards/layout/Blur.h"

#include <gtest/gtest.h>

using namespace korvel::layout;

namespace {

// Totals every pixel's byte; on a Format_Alpha8 image each byte is one pixel's alpha, so this is
// the image's whole coverage.
qint64 alphaSum(const QImage& img)
{
    qint64 sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += img.constScanLine(y)[x];
    return sum;
}

} // namespace

TEST(BlurTest, SpreadsAlphaWithoutLosingIt)
{
    QImage dot(81, 81, QImage::Format_Alpha8);
    dot.fill(0);
    // An 11 × 11 square from 35 to 45, centred on 40 in an 81-point image; its sum is 121 × 255 =
    // 30855, so the allowed drift is about 617.
    for (int y = 35; y < 46; ++y)
        for (int x = 35; x < 46; ++x)
            dot.scanLine(y)[x] = 255;
    const qint64 before = alphaSum(dot);
    gaussianBlur(dot, 5, BlurEdges::transparent);
    EXPECT_NEAR(double(alphaSum(dot)), double(before), before * 0.02);
    EXPECT_LT(dot.constScanLine(40)[40], 255); // the centre softened
    // Column 28 lies 7 past the square's left edge at 35.
    EXPECT_GT(dot.constScanLine(40)[28], 0); // reached beyond the square
    EXPECT_EQ(dot.constScanLine(0)[0], 0); // but not the far corner
    // Symmetric around the centre.
    EXPECT_NEAR(dot.constScanLine(40)[30], dot.constScanLine(40)[50], 1);
    EXPECT_NEAR(dot.constScanLine(30)[40], dot.constScanLine(50)[40], 1);
}

TEST(BlurTest, OpaqueBlurStaysOpaqueToTheEdges)
{
    QImage picture(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x)
            picture.setPixel(x, y, (x / 40 + y / 40) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage out = opaqueBlur(picture, 72);
    ASSERT_EQ(out.size(), picture.size());
    for (QPoint p : { QPoint(0, 0), QPoint(639, 0), QPoint(0, 359), QPoint(639, 359), QPoint(320, 0) })
        EXPECT_EQ(qAlpha(out.pixel(p)), 255) << p.x() << "," << p.y();
    // A checkerboard this finely blurred is an even grey everywhere.
    for (QPoint p : { QPoint(320, 180), QPoint(5, 5), QPoint(600, 300) }) {
        const int g = qGray(out.pixel(p));
        EXPECT_GT(g, 90) << p.x() << "," << p.y();
        EXPECT_LT(g, 165) << p.x() << "," << p.y();
    }
    // A flat picture stays flat.
    QImage flat(300, 200, QImage::Format_RGB32);
    flat.fill(qRgb(40, 120, 200));
    const QImage still = opaqueBlur(flat, 36);
    EXPECT_EQ(still.pixel(0, 0), qRgb(40, 120, 200));
    EXPECT_EQ(still.pixel(150, 100), qRgb(40, 120, 200));
    EXPECT_EQ(still.pixel(299, 199), qRgb(40, 120, 200));
}
