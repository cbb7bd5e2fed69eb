/*
 * Builds card palettes from fixed colour tables. forPaper indexes the paper table by the paper's
 * case and picks the ink's light or dark accent by the paper's darkness. The over-a-photo palette
 * and the weather colours are function-local statics built on first use and shared after.
 */
#include "TessiroKorvel/cards/CardPalette.h"

#include "TessiroKorvel/cards/CardColor.h"

#include <array>

namespace korvel {

namespace {

struct PaperColors
{
    const char16_t* background;
    const char16_t* ink;
    const char16_t* secondary;
    const char16_t* mount;
};

// In the order of Paper's cases.
constexpr std::array<PaperColors, 7> paperColors { {
    { u"#FBF4E8", u"#2A2421", u"#7A6E64", u"#EFE5D3" }, // cream
    { u"#EFE9DD", u"#2E2A26", u"#70675D", u"#E2D9C8" }, // linen
    { u"#FBE7E3", u"#3B2329", u"#84616A", u"#F0D6D0" }, // blush
    { u"#E5EDE0", u"#213029", u"#5D6F63", u"#D3DFCC" }, // sage
    { u"#E4EEF7", u"#1D2B39", u"#59697A", u"#D1E0EE" }, // sky
    { u"#15171E", u"#F6F0E6", u"#A3A9B4", u"#0D0F14" }, // night
    { u"#2A1E27", u"#F5EAE6", u"#C3B0BA", u"#1C141A" }, // plum
} };

struct InkColors
{
    const char16_t* light;
    const char16_t* dark; // on dark papers and on photos
};

// In the order of Ink's cases.
constexpr std::array<InkColors, 6> inkColors { {
    { u"#E0544C", u"#FF8B7E" }, // coral
    { u"#138C82", u"#4FD1C2" }, // teal
    { u"#B9800F", u"#F2C14E" }, // marigold
    { u"#3560C2", u"#8DB0F5" }, // cobalt
    { u"#B3336C", u"#F290BC" }, // berry
    { u"#3B8A45", u"#86D08C" }, // leaf
} };

QColor hex(const char16_t* text)
{
    return colorFromHex(QStringView(text));
}

QColor faded(QColor color, double opacity)
{
    // Replaces the alpha instead of scaling it, so any opacity the colour had is lost.
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace

CardPalette CardPalette::forPaper(Paper paper, Ink ink, CardType type)
{
    // The case index reads the table row directly, so the rows must stay in the order of Paper's
    // cases.
    const PaperColors& colours = paperColors[paper.index()];
    CardPalette p;
    p.background = hex(colours.background);
    p.ink = hex(colours.ink);
    p.secondary = hex(colours.secondary);
    p.mount = hex(colours.mount);
    // Dark papers take the ink's brighter variant and a white rule at 14%. Light papers fade their
    // own ink to 13% for the rule.
    if (paper.isDark()) {
        p.accent = hex(inkColors[ink.index()].dark);
        p.rule = faded(Qt::white, 0.14);
        p.cloud = hex(u"#E6EAF0");
    } else {
        p.accent = hex(inkColors[ink.index()].light);
        p.rule = faded(p.ink, 0.13);
        p.cloud = hex(u"#8E99A6");
    }
    p.onPhoto = false;
    p.type = type;
    // The size zoom reaches content through CardLayout; palettes from here stay at 1.
    p.zoom = 1.0;
    return p;
}

CardPalette CardPalette::onPhotoWithInk(Ink ink, CardType type)
{
    CardPalette p = onPhotoPalette();
    // The ink's dark variant replaces the fixed photo accent, matching what dark papers use.
    p.accent = hex(inkColors[ink.index()].dark);
    p.type = type;
    return p;
}

const CardPalette& paperPalette()
{
    static const CardPalette palette = CardPalette::forPaper(Paper::cream, Ink::coral, CardType::classic);
    return palette;
}

const CardPalette& onPhotoPalette()
{
    // Built once on the first call; C++ initialises function-local statics once, even across
    // threads.
    static const CardPalette palette = [] {
        CardPalette p;
        p.background = Qt::black;
        p.ink = Qt::white;
        p.secondary = faded(Qt::white, 0.82);
        p.accent = hex(u"#FFD27F");
        p.rule = faded(Qt::white, 0.30);
        p.cloud = hex(u"#F1F3F6");
        p.onPhoto = true;
        p.mount = hex(u"#EFE5D3");
        p.type = CardType::classic;
        p.zoom = 1.0;
        return p;
    }();
    return palette;
}

double cardSizeZoom(CardSize size)
{
    switch (size.value()) {
    case CardSize::cozy:
        return 0.88;
    case CardSize::regular:
        return 1.0;
    case CardSize::big:
        return 1.14;
    }
    // Reached only by a value outside the three listed sizes.
    return 1.0;
}

const QColor& weatherSun()
{
    static const QColor c = hex(u"#F5B335");
    return c;
}

const QColor& weatherRain()
{
    static const QColor c = hex(u"#3E8ED0");
    return c;
}

const QColor& weatherSnow()
{
    static const QColor c = hex(u"#8CC3E8");
    return c;
}

const QColor& weatherMoon()
{
    static const QColor c = hex(u"#F3D27A");
    return c;
}

} // namespace korvel
