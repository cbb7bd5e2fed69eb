#include "TessiroKorvel/model/SamplePicture.h"

#include <QColorSpace>
#include <gtest/gtest.h>

#include <climits>

using namespace korvel;

namespace {

// The top edge is pure gradient (the bands never reach it), so its colour names the palette.
QColor topColour(const QImage& image)
{
    return image.pixelColor(image.width() / 2, 0);
}

void expectNear(const QColor& actual, double r, double g, double b)
{
    EXPECT_NEAR(actual.redF(), r, 0.015);
    EXPECT_NEAR(actual.greenF(), g, 0.015);
    EXPECT_NEAR(actual.blueF(), b, 0.015);
}

} // namespace

TEST(SamplePictureTest, IsAnOpaqueSrgbPictureAtTvSize)
{
    for (bool portrait : { false, true }) {
        SCOPED_TRACE(portrait);
        const auto picture = drawSamplePicture(4, portrait);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->size(), portrait ? QSize(2160, 2880) : QSize(3840, 2160));
        EXPECT_FALSE(picture->hasAlphaChannel());
        EXPECT_EQ(picture->colorSpace(), QColorSpace(QColorSpace::SRgb));
    }
}

TEST(SamplePictureTest, GradientRunsDownwardsUnderTheBands)
{
    const auto picture = drawSamplePicture(0, false);
    ASSERT_TRUE(picture.has_value());
    expectNear(topColour(*picture), 0.98, 0.80, 0.62);
    // At the left end of the bottom edge both bands cover the gradient's last colour
    // (colour 1): band 1 leaves it as it is, band 2 lays 90 % of colour 2 over it. (In the
    // middle the second band's wave dips below the edge.)
    const QColor bottom = picture->pixelColor(8, picture->height() - 1);
    expectNear(bottom, 0.9 * 0.33 + 0.1 * 0.86, 0.9 * 0.25 + 0.1 * 0.47, 0.9 * 0.40 + 0.1 * 0.42);
}

TEST(SamplePictureTest, SeedChoosesPaletteAndWavePhase)
{
    const QImage zero = *drawSamplePicture(0, false);
    const QImage three = *drawSamplePicture(3, false);
    EXPECT_EQ(topColour(zero), topColour(three));
    EXPECT_EQ(topColour(zero), topColour(*drawSamplePicture(6, false)));
    EXPECT_NE(zero, three); // same palette, other waves
    EXPECT_EQ(zero, *drawSamplePicture(0, false));

    expectNear(topColour(*drawSamplePicture(1, true)), 0.74, 0.86, 0.90);
    expectNear(topColour(*drawSamplePicture(-1, true)), 0.74, 0.86, 0.90);
    expectNear(topColour(*drawSamplePicture(INT_MAX, true)), 0.74, 0.86, 0.90);
    // |INT_MIN| is 2^31, which leaves 2 when divided by 3.
    expectNear(topColour(*drawSamplePicture(INT_MIN, true)), 0.93, 0.90, 0.74);
}
