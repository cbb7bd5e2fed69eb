#include "frametv/BezelOptions.h"
#include "frametv/Compositor.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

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
        expectNear(RGB::fromHSV(hsv.h, hsv.s, hsv.v), row.colour);
    }
    EXPECT_EQ(RGB::fromHSV(1.25, 1, 1), RGB::fromHSV(0.25, 1, 1));
    expectNear(RGB::fromHSV(5.5 / 6, 1, 1), RGB { 1, 0, 0.5 });
}

TEST(BezelColorsTest, FlatPictureHasOneDominantColour)
{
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
    expectNear(colours[0].color, RGB { 0, 0, 1 }, 0.02);
    EXPECT_NEAR(colours[0].share, 0.75, 0.03);
    double total = 0;
    for (qsizetype i = 0; i < colours.size(); ++i) {
        total += colours[i].share;
        if (i > 0) {
            EXPECT_GE(colours[i - 1].share, colours[i].share);
        }
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
}

TEST(BezelColorsTest, BezelColourOfEachMode)
{
    // Grey of value 0.4 (102/255): hue 0, saturation 0.
    const double v = 102 / 255.0;
    const QImage picture = flat(QColor(102, 102, 102));
    struct Row
    {
        BezelMode mode;
        RGB colour;
    };
    const Row rows[] = {
        { BezelMode::of(BezelMode::Kind::complement), RGB::fromHSV(0.5, 0.05, (1 - v) * 0.18 + 0.22) },
        { BezelMode::of(BezelMode::Kind::dominant), RGB::fromHSV(0, 0, std::max(v * 0.35, 0.12)) },
        { BezelMode::of(BezelMode::Kind::analogous), RGB::fromHSV(0.08, 0, 0.28) },
        { BezelMode::of(BezelMode::Kind::dark), RGB { 0.12, 0.108, 0.108 } },
        { BezelMode::of(BezelMode::Kind::light), RGB { 0.9, 0.846, 0.846 } },
        { BezelMode::customColor(RGB { 0.1, 0.2, 0.3 }), RGB { 0.1, 0.2, 0.3 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode.displayName().toStdString());
        expectNear(Compositor::bezelColor(picture, row.mode), row.colour);
    }
}

TEST(BezelColorsTest, BezelColourFollowsTheMostSaturatedLargeCluster)
{
    // 70 % grey and 30 % saturated orange: orange has the higher saturation and a share above 0.08.
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    for (int y = 70; y < 100; ++y) {
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgb(255, 128, 0));
    }
    const RGB orange { 1, 128 / 255.0, 0 };
    const RGB::HSV base = orange.hsv();
    const RGB dominant = Compositor::bezelColor(image, BezelMode::of(BezelMode::Kind::dominant));
    expectNear(dominant, RGB::fromHSV(base.h, 0.6, 0.35), 0.03);
}

TEST(BezelColorsTest, LineAndContrastColours)
{
    EXPECT_NEAR(Compositor::defaultLineColor(grey(0.5)).hsv().v, 0.25, 1e-12);
    EXPECT_NEAR(Compositor::defaultLineColor(grey(0.49)).hsv().v, 0.82, 1e-12);
    const RGB line = Compositor::defaultLineColor(RGB { 0.2, 0.1, 0.1 });
    EXPECT_NEAR(line.hsv().h, 0.0, 1e-12);
    EXPECT_NEAR(line.hsv().s, 0.3, 1e-12);

    const RGB colour = RGB::fromHSV(0.3, 0.5, 0.6);
    struct Row
    {
        double reference;
        double value;
    };
    for (Row row : { Row { 0.3, 0.75 }, Row { 0.2, 0.6 }, Row { 0.7, 0.25 }, Row { 0.9, 0.45 } }) {
        SCOPED_TRACE(row.reference);
        const RGB::HSV out = Compositor::contrastingColor(colour, grey(row.reference)).hsv();
        EXPECT_NEAR(out.h, 0.3, 1e-12);
        EXPECT_NEAR(out.s, 0.5, 1e-12);
        EXPECT_NEAR(out.v, row.value, 1e-12);
    }
    EXPECT_EQ(Compositor::contrastingColor(colour, grey(0.2)), colour);
}

TEST(BezelColorsTest, ModeNamesAndPresets)
{
    EXPECT_EQ(BezelMode::presets(),
        (QList<BezelMode> { BezelMode::of(BezelMode::Kind::complement), BezelMode::of(BezelMode::Kind::dominant),
            BezelMode::of(BezelMode::Kind::analogous), BezelMode::of(BezelMode::Kind::dark),
            BezelMode::of(BezelMode::Kind::light) }));
    EXPECT_EQ(BezelMode::of(BezelMode::Kind::analogous).displayName(), QStringLiteral("Analogous"));
    EXPECT_EQ(BezelMode::customColor(RGB { 1, 0.5, 0 }).displayName(), QStringLiteral("#ff8000"));
    EXPECT_NE(BezelMode::customColor(RGB { 1, 0, 0 }), BezelMode::customColor(RGB { 0, 0, 1 }));
    EXPECT_EQ(BezelMode::of(BezelMode::Kind::dark), BezelMode::of(BezelMode::Kind::dark));
}

TEST(BezelColorsTest, ModesReadFromOneCaseKey)
{
    using json = nlohmann::ordered_json;
    EXPECT_EQ(bezelModeFromJson(json::parse(R"({"dark":{}})")), BezelMode::of(BezelMode::Kind::dark));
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
    EXPECT_THROW(bezelModeFromJson(json::parse(R"({"dark":1})")), BezelDecodeError);
    EXPECT_THROW(bezelModeFromJson(json::parse(R"({"custom":{}})")), nlohmann::json::exception);
    EXPECT_THROW(bezelModeFromJson(json::parse(R"({"custom":{"_0":{"r":1,"g":0}}})")), nlohmann::json::exception);
}

TEST(BezelColorsTest, OptionsRoundTripThroughJson)
{
    using json = nlohmann::ordered_json;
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

    const BezelOptions noLine = bezelOptionsFromJson(
        json::parse(R"({"mode":{"light":{}},"border":0.2,"line":true,"lineColor":null,"fill":false})"));
    EXPECT_FALSE(noLine.lineColor.has_value());
    EXPECT_EQ(noLine.mode, BezelMode::of(BezelMode::Kind::light));
    EXPECT_THROW(bezelOptionsFromJson(json::parse(R"({"mode":{"light":{}},"border":0.2,"line":true})")),
        nlohmann::json::exception);
}
