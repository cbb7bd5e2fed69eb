#include "TessiroKorvel/cards/GrainGenerator.h"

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
