/*
 * Checks the cards module's colour reading and palettes against fixed expected values. Two local
 * helpers build expected colours, and a third compares them channel by channel, with alpha checked
 * on its own. The tests cover lenient hex reading with its grey fallback, the palettes for dark
 * paper, light paper and photos, the default paper palette, and the zoom of each card size.
 */
#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/CardColor.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Alpha defaults to 1, so a call with three arguments gives an opaque colour; a fraction such as
// 0.14 gives the translucent rules checked below.
QColor rgb(int r, int g, int b, double alpha = 1)
{
    QColor c = QColor::fromRgb(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}

QColor hex(const char* text)
{
    return colorFromHex(QString::fromLatin1(text));
}

// QColor::rgb() reports alpha as opaque, so alpha is compared separately; 0.002 absorbs the
// rounding of stored alpha.
void expectColor(const QColor& actual, const QColor& expected)
{
    EXPECT_EQ(actual.rgb(), expected.rgb()) << actual.name().toStdString() << " vs " << expected.name().toStdString();
    EXPECT_NEAR(actual.alphaF(), expected.alphaF(), 0.002);
}

} // namespace

TEST(CardPaletteTest, ReadsColourTextsLeniently)
{
    struct Row
    {
        QString text;
        QColor expected;
    };
    const QColor grey = rgb(0x88, 0x88, 0x88);
    // Leading spaces, a tab and a trailing no-break space are trimmed, and the # is optional in
    // either letter case. A doubled #, a trailing newline, a bad digit, a negative value or more
    // than 64 bits falls back to the grey above. The digits are read as one number, so "#888" is
    // not widened, and bits above the low 24 are dropped, as "#FF123456" and the sixteen F's show.
    const Row rows[] = {
        { QStringLiteral(" #E0544C "), rgb(224, 84, 76) }, { QStringLiteral("\t#E0544C\u00A0"), rgb(224, 84, 76) },
        { QStringLiteral("E0544C"), rgb(224, 84, 76) }, { QStringLiteral("e0544c"), rgb(224, 84, 76) },
        { QStringLiteral("##E0544C"), grey }, { QStringLiteral("#888"), rgb(0, 8, 136) },
        { QStringLiteral("#FF123456"), rgb(0x12, 0x34, 0x56) }, { QStringLiteral("#+00FF00"), rgb(0, 255, 0) },
        { QStringLiteral("-0"), rgb(0, 0, 0) }, { QStringLiteral("-1"), grey }, { QStringLiteral("+"), grey },
        { QStringLiteral(""), grey }, { QStringLiteral("#"), grey }, { QStringLiteral("#GG0000"), grey },
        { QStringLiteral("#E0544C\n"), grey }, { QStringLiteral("#FFFFFFFFFFFFFFFF"), rgb(255, 255, 255) },
        { QStringLiteral("#1FFFFFFFFFFFFFFFF"), grey }, // beyond 64 bits
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        expectColor(colorFromHex(row.text), row.expected);
    }
}

TEST(CardPaletteTest, DarkPaperTakesTheDarkInkAndWhiteRule)
{
    const CardPalette p = CardPalette::forPaper(Paper::night, Ink::teal, CardType::poster);
    expectColor(p.background, hex("#15171E"));
    expectColor(p.ink, hex("#F6F0E6"));
    expectColor(p.secondary, hex("#A3A9B4"));
    expectColor(p.mount, hex("#0D0F14"));
    expectColor(p.accent, hex("#4FD1C2"));
    expectColor(p.rule, rgb(255, 255, 255, 0.14));
    expectColor(p.cloud, hex("#E6EAF0"));
    EXPECT_FALSE(p.onPhoto);
    EXPECT_EQ(p.type, CardType::poster);
    EXPECT_EQ(p.zoom, 1.0);
}

TEST(CardPaletteTest, LightPaperRulesInItsOwnInk)
{
    const CardPalette p = CardPalette::forPaper(Paper::sage, Ink::berry, CardType::classic);
    expectColor(p.accent, hex("#B3336C"));
    // On light paper the rule is a dark colour at 0.13 alpha, not white.
    expectColor(p.rule, rgb(0x21, 0x30, 0x29, 0.13));
    expectColor(p.cloud, hex("#8E99A6"));

    // Every paper and ink has its own row: no two papers share a background, no two inks an accent.
    QSet<QRgb> backgrounds;
    // Ink stays coral so only the paper changes the background; the QSet drops repeats, so a
    // shared background lowers the count.
    for (Paper paper : Paper::allCases())
        backgrounds.insert(CardPalette::forPaper(paper, Ink::coral, CardType::classic).background.rgb());
    EXPECT_EQ(backgrounds.size(), 7);
    QSet<QRgb> accents;
    for (Ink ink : Ink::allCases())
        accents.insert(CardPalette::forPaper(Paper::plum, ink, CardType::classic).accent.rgb());
    EXPECT_EQ(accents.size(), 6);
}

TEST(CardPaletteTest, OnPhotoPaletteKeepsTheBlackBackgroundWithTheInksBrightAccent)
{
    const CardPalette p = CardPalette::onPhotoWithInk(Ink::marigold, CardType::typewriter);
    expectColor(p.accent, hex("#F2C14E"));
    expectColor(p.background, rgb(0, 0, 0));
    expectColor(p.ink, rgb(255, 255, 255));
    expectColor(p.secondary, rgb(255, 255, 255, 0.82));
    expectColor(p.rule, rgb(255, 255, 255, 0.30));
    expectColor(p.cloud, hex("#F1F3F6"));
    EXPECT_TRUE(p.onPhoto);
    EXPECT_EQ(p.type, CardType::typewriter);
    EXPECT_EQ(p.zoom, 1.0);
    // The plain on-photo palette's accent differs from the marigold accent above.
    expectColor(onPhotoPalette().accent, hex("#FFD27F"));
}

TEST(CardPaletteTest, PaperPaletteIsCreamAndCoral)
{
    EXPECT_EQ(paperPalette(), CardPalette::forPaper(Paper::cream, Ink::coral, CardType::classic));
    expectColor(paperPalette().rule, rgb(0x2A, 0x24, 0x21, 0.13));
}

TEST(CardPaletteTest, SizesZoomTheContent)
{
    // Zooms are compared exactly, so they must come back as these literals.
    EXPECT_EQ(cardSizeZoom(CardSize::cozy), 0.88);
    EXPECT_EQ(cardSizeZoom(CardSize::regular), 1.0);
    EXPECT_EQ(cardSizeZoom(CardSize::big), 1.14);
}
