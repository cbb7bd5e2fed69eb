#include "TessiroKorvel/cards/PaperGrain.h"
#include "TessiroKorvel/cards/GrainGenerator.h"
#include "TessiroKorvel/cards/layout/Layout.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace korvel;

TEST(PaperGrainTest, GeneratorGivesTheSameSixDecimalSequenceForASeed)
{
    // The first dots of the today card (seed 0) and the photo card (seed 6) on 1920 × 1080.
    GrainGenerator today(0);
    EXPECT_NEAR(today.next() * 1920, 1530.13248, 1e-9);
    EXPECT_NEAR(today.next() * 1080, 294.49224, 1e-9);
    EXPECT_NEAR(today.next(), 0.001829, 1e-12);
    EXPECT_NEAR(today.next() * 1920, 1008.90816, 1e-9);
    EXPECT_NEAR(today.next() * 1080, 442.82808, 1e-9);
    EXPECT_NEAR(today.next(), 0.941487, 1e-12);

    GrainGenerator photo(6);
    EXPECT_NEAR(photo.next() * 1920, 244.70016, 1e-9);
    EXPECT_NEAR(photo.next() * 1080, 116.75664, 1e-9);
    EXPECT_NEAR(photo.next(), 0.517386, 1e-12);

    // Negative seeds wrap like any other 64-bit value.
    GrainGenerator a(-1), b(-1);
    for (int i = 0; i < 100; ++i) {
        const double u = a.next();
        EXPECT_EQ(u, b.next());
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

TEST(PaperGrainTest, DotsOfASeedAndSize)
{
    // One dot per 190 square points: a full card, an alongside side, a matted card.
    EXPECT_EQ(grainDotCount(QSizeF(1920, 1080)), 10913);
    EXPECT_EQ(grainDotCount(QSizeF(1200, 1080)), 6821);
    EXPECT_EQ(grainDotCount(QSizeF(1920, 1024)), 10347);
    for (const QSizeF size : { QSizeF(10, 18.9), QSizeF(0, 1080), QSizeF(-1920, 1080),
             QSizeF(std::numeric_limits<double>::infinity(), 1080), QSizeF(std::nan(""), 1080) }) {
        EXPECT_EQ(grainDotCount(size), 0) << size.width() << " x " << size.height();
        EXPECT_TRUE(grainDots(size, 0).empty());
    }

    const std::vector<GrainDot> today = grainDots(QSizeF(1920, 1080), 0);
    ASSERT_EQ(today.size(), 10913u);
    EXPECT_NEAR(today[0].rect.x(), 1530.13248, 1e-9);
    EXPECT_NEAR(today[0].rect.y(), 294.49224, 1e-9);
    EXPECT_EQ(today[0].rect.size(), QSizeF(2.2, 2.2));
    EXPECT_FALSE(today[0].white);
    EXPECT_NEAR(today[1].rect.x(), 1008.90816, 1e-9);
    EXPECT_NEAR(today[1].rect.y(), 442.82808, 1e-9);
    EXPECT_TRUE(today[1].white);
    EXPECT_TRUE(grainDots(QSizeF(1920, 1080), 6).front().white);
}

// The grain is drawn where its dots are: at scale 2 the first dot of the today card
// darkens the paper under its centre, and an empty stretch stays paper.
TEST(PaperGrainTest, DrawsItsDotsOverThePaper)
{
    const QColor paper(200, 200, 200);
    const QImage image = layout::render(
        layout::ZStack({ layout::Fill(paper), PaperGrain(false, 0) }).frame(1920, 1080), QSizeF(1920, 1080), 2.0);
    ASSERT_EQ(image.size(), QSize(3840, 2160));
    const std::vector<GrainDot> dots = grainDots(QSizeF(1920, 1080), 0);
    const QPoint first = (dots[0].rect.center() * 2).toPoint();
    EXPECT_LT(qRed(image.pixel(first)), paper.red());
    int marked = 0;
    for (const GrainDot& dot : dots) {
        const QRgb px = image.pixel((dot.rect.center() * 2).toPoint());
        marked += qRed(px) != paper.red();
    }
    // Overlaps may hide a few, never many.
    EXPECT_GT(marked, int(dots.size()) * 99 / 100);
}
