/*
 * Tests the colour arithmetic behind bezel choice: hex reading and writing of RGB, HSV round
 * trips, Compositor's dominant-colour clusters and its bezel, line and contrast colour rules, and
 * the JSON coding of BezelMode and BezelOptions. Pictures are built in memory as flat or banded
 * QImages, so every expected colour follows from known pixel values. expectNear compares colours
 * channel by channel within a tolerance.
 */
#include "frametv/BezelOptions.h"
#include "frametv/Compositor.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// The default tolerance suits results of plain arithmetic. Tests on resampled pictures pass a
// looser one.
void expectNear(RGB actual, RGB expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

QImage flat(QColor colour, QSize size = QSize(64, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

RGB grey(double v)
{
    return RGB { v, v, v };
}

} // namespace

TEST(BezelColorsTest, HexTextReadsLeniently)
{
    struct Row
    {
        const char* text;
        RGB colour;
    };
    // Three digits expand to six ("#FFF" is white). Other lengths are read as one number whose low
    // 24 bits give the colour, so "#1a2b3" is 0x01a2b3 → (1, 162, 179)/255, and the top byte of
    // "#80ff8000" is dropped. Anything unreadable, or above 32 bits, gives black.
    const Row rows[] = {
        { "#FFF", RGB { 1, 1, 1 } }, { "fff", RGB { 1, 1, 1 } },
        { "#1a2b3", RGB { 1 / 255.0, 162 / 255.0, 179 / 255.0 } }, { "#80ff8000", RGB { 1, 128 / 255.0, 0 } },
        { "#ff8000", RGB { 1, 128 / 255.0, 0 } }, { "xyz", RGB { 0, 0, 0 } }, { "", RGB { 0, 0, 0 } },
        { "#", RGB { 0, 0, 0 } }, { "##fff", RGB { 0, 0, 0 } }, { "1ffffffff", RGB { 0, 0, 0 } }, // above 32 bits
        { "0000ff0000", RGB { 1, 0, 0 } }, // leading zeros keep it within 32 bits
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        expectNear(RGB::fromHex(QString::fromLatin1(row.text)), row.colour);
    }
}

TEST(BezelColorsTest, HexTextRoundsHalvesUp)
{
    // 0.5 × 255 = 127.5 rounds up to 128, which is 0x80, and 0.2 × 255 = 51, which is 0x33.
    EXPECT_EQ((RGB { 1, 0.5, 0 }).hex(), QStringLiteral("#ff8000"));
    EXPECT_EQ((RGB { 0, 0, 0 }).hex(), QStringLiteral("#000000"));
    EXPECT_EQ((RGB { 0.2, 0.4, 0.6 }).hex(), QStringLiteral("#336699"));
}

TEST(BezelColorsTest, HsvConversions)
{
    struct Row
    {
        RGB colour;
        RGB::HSV hsv;
    };
    // Hue is a fraction of the circle, so (1, 0, 0.5) is 330°, or 11/12. Greys get hue 0 and
    // saturation 0.
    const Row rows[] = {
        { RGB { 0, 0, 0 }, { 0, 0, 0 } },
        { RGB { 1, 0, 0 }, { 0, 1, 1 } },
        { RGB { 0, 0, 1 }, { 2 / 3.0, 1, 1 } },
        { RGB { 1, 0, 0.5 }, { 11 / 12.0, 1, 1 } },
        { RGB { 0, 1, 0 }, { 1 / 3.0, 1, 1 } },
        { RGB { 0.5, 0.5, 0.5 }, { 0, 0, 0.5 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.colour.hex().toStdString());
        const RGB::HSV hsv = row.colour.hsv();
        EXPECT_NEAR(hsv.h, row.hsv.h, 1e-12);
        EXPECT_NEAR(hsv.s, row.hsv.s, 1e-12);
        EXPECT_NEAR(hsv.v, row.hsv.v, 1e-12);
        // Each row must also convert back to the same RGB.
        expectNear(RGB::fromHSV(hsv.h, hsv.s, hsv.v), row.colour);
    }
    // The hue wraps: 1.25 is 0.25, a quarter round from red.
    expectNear(RGB::fromHSV(0.25, 1, 1), RGB { 0.5, 1, 0 });
    expectNear(RGB::fromHSV(1.25, 1, 1), RGB { 0.5, 1, 0 });
    // 5.5/6 is 11/12, so this lands on the same pink as the row above.
    expectNear(RGB::fromHSV(5.5 / 6, 1, 1), RGB { 1, 0, 0.5 });
}

TEST(BezelColorsTest, FlatPictureHasOneDominantColour)
{
    // All 2560 pixels fall in one cluster, so its share is exactly 1, and its colour is (51, 102,
    // 153)/255.
    const QList<Compositor::DominantColor> colours = Compositor::dominantColors(flat(QColor(51, 102, 153)), 6);
    ASSERT_EQ(colours.size(), 1);
    EXPECT_DOUBLE_EQ(colours.first().share, 1.0);
    expectNear(colours.first().color, RGB { 0.2, 0.4, 0.6 });
}

TEST(BezelColorsTest, DominantColoursAreSortedByShare)
{
    // A quarter red on the left, three quarters blue: the sample is stretched to 48 × 48 columns.
    QImage image(400, 100, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    }
    const QList<Compositor::DominantColor> colours = Compositor::dominantColors(image, 6);
    ASSERT_GE(colours.size(), 2);
    // Blue leads with about three quarters of the share. The tolerances allow for columns blended
    // at the red–blue edge.
    expectNear(colours[0].color, RGB { 0, 0, 1 }, 0.02);
    EXPECT_NEAR(colours[0].share, 0.75, 0.03);
    double total = 0;
    for (qsizetype i = 0; i < colours.size(); ++i) {
        total += colours[i].share;
        if (i > 0) {
            EXPECT_GE(colours[i - 1].share, colours[i].share);
        }
    }
    // The shares always sum to 1 and never rise down the list.
    EXPECT_NEAR(total, 1.0, 1e-12);
}

TEST(BezelColorsTest, BezelColourOfEachMode)
{
    // Flat pictures: grey 0.4 (hue 0, saturation 0); rust (0.8, 0.4, 0.2), hue 20°, saturation
    // 0.75, value 0.8; navy (0, 0, 0.2), hue 240°, saturation 1, value 0.2. Together they take
    // each side of every limit, and the navy complement wraps round the hue circle.
    const QColor grey(102, 102, 102);
    const QColor rust(204, 102, 51);
    const QColor navy(0, 0, 51);
    const BezelMode complement = BezelMode::of(BezelMode::Kind::complement);
    const BezelMode dominant = BezelMode::of(BezelMode::Kind::dominant);
    const BezelMode analogous = BezelMode::of(BezelMode::Kind::analogous);
    const BezelMode dark = BezelMode::of(BezelMode::Kind::dark);
    const BezelMode light = BezelMode::of(BezelMode::Kind::light);
    struct Row
    {
        QColor picture;
        BezelMode mode;
        RGB colour;
    };
    // Dominant scales rust by 0.35, to (0.28, 0.168, 0.112), and grey 0.4 to 0.14. Grey's hue
    // reads as 0, so its dark and light bezels carry a slight red tint.
    const Row rows[] = {
        { grey, complement, RGB { 0.3116, 0.328, 0.328 } },
        { grey, dominant, RGB { 0.14, 0.14, 0.14 } },
        { grey, analogous, RGB { 0.28, 0.28, 0.28 } },
        { grey, dark, RGB { 0.12, 0.108, 0.108 } },
        { grey, light, RGB { 0.9, 0.846, 0.846 } },
        { rust, complement, RGB { 0.15104, 0.2210133333333, 0.256 } },
        { rust, dominant, RGB { 0.28, 0.168, 0.112 } },
        { rust, analogous, RGB { 0.28, 0.2590933333333, 0.168 } },
        { rust, dark, RGB { 0.12, 0.112, 0.108 } },
        { rust, light, RGB { 0.9, 0.864, 0.846 } },
        { navy, complement, RGB { 0.364, 0.364, 0.21476 } },
        { navy, dominant, RGB { 0.048, 0.048, 0.12 } },
        { navy, analogous, RGB { 0.22176, 0.168, 0.28 } },
        { navy, dark, RGB { 0.108, 0.108, 0.12 } },
        { navy, light, RGB { 0.846, 0.846, 0.9 } },
        { rust, BezelMode::customColor(RGB { 0.1, 0.2, 0.3 }), RGB { 0.1, 0.2, 0.3 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.picture.name().toStdString() + " " + row.mode.displayName().toStdString());
        expectNear(Compositor::bezelColor(flat(row.picture), row.mode), row.colour);
    }
}

TEST(BezelColorsTest, BezelColourFollowsTheMostSaturatedLargeCluster)
{
    // 34 rows of grey over 14 rows of saturated orange, at the sample's own 48 × 48 size so
    // no row is blended: orange (hue 0.0837) has the higher saturation and a share above 0.08.
    QImage image(48, 48, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    for (int y = 34; y < 48; ++y) {
        for (int x = 0; x < 48; ++x)
            image.setPixel(x, y, qRgb(255, 128, 0));
    }
    // Grey covers 34 of 48 rows, about 0.71 of the sample, yet the bezel follows the orange
    // cluster.
    const RGB dominant = Compositor::bezelColor(image, BezelMode::of(BezelMode::Kind::dominant));
    expectNear(dominant, RGB { 0.35, 0.2454117647, 0.14 });
}

TEST(BezelColorsTest, LineAndContrastColours)
{
    expectNear(Compositor::defaultLineColor(grey(0.5)), grey(0.25));
    expectNear(Compositor::defaultLineColor(grey(0.49)), grey(0.82));
    // Hue 0 and saturation 0.5, held to 0.3, on a dark bezel.
    expectNear(Compositor::defaultLineColor(RGB { 0.2, 0.1, 0.1 }), RGB { 0.82, 0.574, 0.574 });

    // Hue 0.3, saturation 0.5, value 0.6.
    const RGB colour { 0.36, 0.6, 0.3 };
    struct Row
    {
        double reference;
        RGB result;
    };
    // The colour's value is 0.6. When the reference is 0.3 too close, value moves 0.45 away from
    // it: up to 0.75, or down to 0.25 and 0.45 for the references 0.7 and 0.9. Hue and saturation
    // are kept.
    const Row rows[] = {
        { 0.3, RGB { 0.45, 0.75, 0.375 } },
        { 0.2, RGB { 0.36, 0.6, 0.3 } }, // far enough apart already
        { 0.7, RGB { 0.15, 0.25, 0.125 } },
        { 0.9, RGB { 0.27, 0.45, 0.225 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reference);
        expectNear(Compositor::contrastingColor(colour, grey(row.reference)), row.result);
    }
    // A colour far enough away is returned exactly, not merely within tolerance.
    EXPECT_EQ(Compositor::contrastingColor(colour, grey(0.2)), colour);
}

TEST(BezelColorsTest, ModeNamesAndPresets)
{
    // Five presets in this order, with no custom colour among them.
    EXPECT_EQ(BezelMode::presets(),
        (QList<BezelMode> { BezelMode::of(BezelMode::Kind::complement), BezelMode::of(BezelMode::Kind::dominant),
            BezelMode::of(BezelMode::Kind::analogous), BezelMode::of(BezelMode::Kind::dark),
            BezelMode::of(BezelMode::Kind::light) }));
    EXPECT_EQ(BezelMode::of(BezelMode::Kind::analogous).displayName(), QStringLiteral("Analogous"));
    // A custom mode is named by its hex text and compares by its colour.
    EXPECT_EQ(BezelMode::customColor(RGB { 1, 0.5, 0 }).displayName(), QStringLiteral("#ff8000"));
    EXPECT_NE(BezelMode::customColor(RGB { 1, 0, 0 }), BezelMode::customColor(RGB { 0, 0, 1 }));
    EXPECT_EQ(BezelMode::of(BezelMode::Kind::dark), BezelMode::of(BezelMode::Kind::dark));
}

TEST(BezelColorsTest, ModesReadFromOneCaseKey)
{
    using json = nlohmann::ordered_json;
    EXPECT_EQ(bezelModeFromJson(json::parse(R"({"dark":{}})")), BezelMode::of(BezelMode::Kind::dark));
    // Only known kind keys are counted: an unknown key beside one kind is ignored, but two kinds,
    // none at all, or an array all fail with the same message.
    EXPECT_EQ(bezelModeFromJson(json::parse(R"({"dark":{},"shade":{}})")), BezelMode::of(BezelMode::Kind::dark));
    EXPECT_EQ(bezelModeFromJson(json::parse(R"({"custom":{"_0":{"r":1,"g":0.5,"b":0}}})")),
        BezelMode::customColor(RGB { 1, 0.5, 0 }));
    for (const char* bad : { R"({})", R"({"dark":{},"light":{}})", R"({"other":{}})", R"([])" }) {
        SCOPED_TRACE(bad);
        try {
            bezelModeFromJson(json::parse(bad));
            ADD_FAILURE() << "decoded";
        } catch (const BezelDecodeError& error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    // A kind whose value is not an object throws BezelDecodeError. A custom mode missing _0 or a
    // channel fails inside the JSON library instead.
    EXPECT_THROW(bezelModeFromJson(json::parse(R"({"dark":1})")), BezelDecodeError);
    EXPECT_THROW(bezelModeFromJson(json::parse(R"({"custom":{}})")), nlohmann::json::exception);
    EXPECT_THROW(bezelModeFromJson(json::parse(R"({"custom":{"_0":{"r":1,"g":0}}})")), nlohmann::json::exception);
}

TEST(BezelColorsTest, OptionsRoundTripThroughJson)
{
    using json = nlohmann::ordered_json;
    // When lineColor is empty, it is left out of the encoding.
    EXPECT_EQ(json(BezelOptions {}).dump(), R"({"mode":{"complement":{}},"border":0.06,"line":true,"fill":false})");

    BezelOptions custom;
    custom.mode = BezelMode::customColor(RGB { 0.25, 0.5, 1 });
    custom.border = 0.1;
    custom.line = false;
    custom.lineColor = RGB { 1, 1, 1 };
    custom.fill = true;
    const json encoded = custom;
    EXPECT_EQ(encoded.dump(),
        R"({"mode":{"custom":{"_0":{"r":0.25,"g":0.5,"b":1.0}}},"border":0.1,"line":false,)"
        R"("lineColor":{"r":1.0,"g":1.0,"b":1.0},"fill":true})");
    EXPECT_EQ(bezelOptionsFromJson(encoded), custom);

    // A null lineColor reads as none, while a missing lineColor key throws.
    const BezelOptions noLine = bezelOptionsFromJson(
        json::parse(R"({"mode":{"light":{}},"border":0.2,"line":true,"lineColor":null,"fill":false})"));
    EXPECT_FALSE(noLine.lineColor.has_value());
    EXPECT_EQ(noLine.mode, BezelMode::of(BezelMode::Kind::light));
    EXPECT_THROW(bezelOptionsFromJson(json::parse(R"({"mode":{"light":{}},"border":0.2,"line":true})")),
        nlohmann::json::exception);
}
