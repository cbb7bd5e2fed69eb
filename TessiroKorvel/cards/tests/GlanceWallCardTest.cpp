/*
 * Tests the static helpers behind the glance wall card. The wall colour and decor are chosen from
 * a day of the year and a card variant. The photo frame is placed from an aspect ratio, a decor
 * and a mirroring flag. The tests also cover the night tint of a scene colour and the day-of-year
 * count in a local calendar. Each table row runs under SCOPED_TRACE, so a failure names the day,
 * variant or aspect that went wrong, and the remaining rows still run.
 */
#include "TessiroKorvel/cards/GlanceWallCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvel;

TEST(GlanceWallCardTest, WallAndDecorFollowTheDayAndTheCard)
{
    // One expectation: the day of the year and variant passed in, and the hex wall colour and
    // decor expected back.
    struct Row
    {
        int day, variant;
        const char* wall;
        Wall::Decor decor;
    };
    // Day 0, and day 366 with variant 11, must still yield a colour and a decor. Day 1 gives a
    // different colour for each of variants 0 to 3, and day 2 variant 0 differs from day 1 variant
    // 0, so both inputs feed the choice.
    const Row rows[] = {
        { 1, 0, "#D3A13F", Wall::Decor::lamp },
        { 1, 1, "#C46B45", Wall::Decor::lamp },
        { 1, 2, "#8EA585", Wall::Decor::plant },
        { 1, 3, "#5F8DA8", Wall::Decor::plant },
        { 2, 0, "#C46B45", Wall::Decor::plant },
        { 0, 0, "#4F979B", Wall::Decor::plant },
        { 366, 11, "#C46B45", Wall::Decor::lamp },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "day " << row.day << ", variant " << row.variant);
        // The colour is compared as a QString, so the case of the hex digits must match exactly.
        EXPECT_EQ(Wall::wallColorHex(row.day, row.variant), QString::fromLatin1(row.wall));
        EXPECT_EQ(Wall::decorSet(row.day, row.variant), row.decor);
    }
}

TEST(GlanceWallCardTest, PhotoHangsCentredAboveTheSideboard)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        double aspect;
        Wall::Decor decor;
        bool mirrored;
        QRectF frame;
    };
    // Every frame here is centred at x 1330 with its bottom at 662: for example 980 + 700/2 = 1330
    // and 160.67 + 501.33 = 662. Lamp decor shrinks the landscape frame to 640 wide. Mirroring
    // moves it to x 240, which is a centre of 590. Portraits are the same size under both decors.
    const Row rows[] = {
        { 1.5, Wall::Decor::plant, false, QRectF(980, 160.67, 700, 501.33) },
        { 1.5, Wall::Decor::lamp, false, QRectF(1010, 200.67, 640, 461.33) },
        { 1.5, Wall::Decor::plant, true, QRectF(240, 160.67, 700, 501.33) },
        { 0.75, Wall::Decor::plant, false, QRectF(1088.25, 52, 483.5, 610) },
        { 0.75, Wall::Decor::lamp, false, QRectF(1088.25, 52, 483.5, 610) },
        // A picture with no size hangs as a landscape rather than as a frame of no numbers.
        { 0, Wall::Decor::plant, false, QRectF(980, 160.67, 700, 501.33) },
        { nan, Wall::Decor::plant, false, QRectF(980, 160.67, 700, 501.33) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.aspect << (row.mirrored ? " mirrored" : ""));
        const QRectF frame = Wall::photoFrame(row.aspect, row.decor, row.mirrored);
        // A tolerance of 0.01 matches the two-decimal rounding of the expected rectangles.
        EXPECT_NEAR(frame.x(), row.frame.x(), 0.01);
        EXPECT_NEAR(frame.y(), row.frame.y(), 0.01);
        EXPECT_NEAR(frame.width(), row.frame.width(), 0.01);
        EXPECT_NEAR(frame.height(), row.frame.height(), 0.01);
    }
}

TEST(GlanceWallCardTest, NightMixesSceneColoursTowardNightBlue)
{
    // Outside night mode the colour comes back unchanged. In night mode each channel is averaged
    // with 0x14, 0x18 and 0x24 respectively. For white the red channel is (1 + 20/255) / 2 ≈
    // 0.539.
    EXPECT_EQ(Wall::nightShade(QStringLiteral("#D3A13F"), false), QColor(0xD3, 0xA1, 0x3F));
    const QColor dark = Wall::nightShade(QStringLiteral("#FFFFFF"), true);
    EXPECT_NEAR(dark.redF(), (1.0 + 0x14 / 255.0) / 2, 1e-3);
    EXPECT_NEAR(dark.greenF(), (1.0 + 0x18 / 255.0) / 2, 1e-3);
    EXPECT_NEAR(dark.blueF(), (1.0 + 0x24 / 255.0) / 2, 1e-3);
}

TEST(GlanceWallCardTest, DayOfTheYearCountsDates)
{
    const LocalCalendar calendar(QStringLiteral("America/New_York"), QStringLiteral("en_US"));
    // Counting starts at 1 on 1 January. 9 March 2026 is 31 + 28 + 9 = 68. 31 December 2028 is 366
    // because 2028 is a leap year. The times 00:30 and 23:59 sit at each end of their day.
    EXPECT_EQ(Wall::dayOfYear(*calendar.date(2026, 1, 1, 0, 30), calendar), 1);
    EXPECT_EQ(Wall::dayOfYear(*calendar.date(2026, 3, 9, 12), calendar), 68);
    EXPECT_EQ(Wall::dayOfYear(*calendar.date(2028, 12, 31, 23, 59), calendar), 366);
}
