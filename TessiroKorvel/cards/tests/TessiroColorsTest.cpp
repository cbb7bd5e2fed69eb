/*
 * Checks the colour tables by resolving each dynamic colour for an appearance and comparing its
 * hex name, checks the colour titles, and checks which colour is suggested for a new channel
 * against a table of channel kinds and colours already in use.
 */
#include "TessiroKorvel/cards/TessiroColors.h"
#include "TessiroKorvel/cards/UIPalette.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Compares colours as "#rrggbb" text, so a failure prints readable names; HexRgb leaves out alpha,
// so alpha differences are not checked here.
QString nameOf(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

TEST(TessiroColorsTest, ColoursFollowTheAppearance)
{
    const DynamicColor tint = tessiroColor::tint(TessiroColor::coral);
    EXPECT_EQ(nameOf(tint.resolved(Appearance::dark)), "#5a3038");
    EXPECT_EQ(nameOf(tint.resolved(Appearance::light)), "#fcd9d4");
    // With the "neither" appearance the tint resolves to the same value as with light.
    EXPECT_EQ(nameOf(tint.resolved(Appearance::neither)), "#fcd9d4");

    // Yellow's on-colour is the same in both appearances, while gray's differs between dark and
    // light.
    EXPECT_EQ(nameOf(tessiroColor::onColor(TessiroColor::yellow).resolved(Appearance::dark)), "#5a3f05");
    EXPECT_EQ(nameOf(tessiroColor::onColor(TessiroColor::yellow).resolved(Appearance::light)), "#5a3f05");
    EXPECT_EQ(nameOf(tessiroColor::onColor(TessiroColor::gray).resolved(Appearance::dark)), "#f3e9e6");
    EXPECT_EQ(nameOf(tessiroColor::onColor(TessiroColor::gray).resolved(Appearance::light)), "#3b2230");
    // Yellow and gray were checked above; every other case must resolve to white in both
    // appearances.
    for (TessiroColor c : TessiroColor::allCases()) {
        if (c == TessiroColor::yellow || c == TessiroColor::gray)
            continue;
        // Puts the case's raw name into any failure message from this iteration.
        SCOPED_TRACE(c.rawValueString().toStdString());
        EXPECT_EQ(tessiroColor::onColor(c), (DynamicColor { Qt::white, Qt::white }));
    }
    EXPECT_EQ(nameOf(tessiroColor::color(TessiroColor::plum).resolved(Appearance::dark)), "#7a5070");
    EXPECT_EQ(nameOf(tessiroColor::color(TessiroColor::plum).resolved(Appearance::light)), "#8a5a7a");
    EXPECT_EQ(nameOf(tessiroColor::tintInk(TessiroColor::mint).resolved(Appearance::light)), "#1f5c35");

    EXPECT_EQ(nameOf(UIPalette::background().resolved(Appearance::dark)), "#1d171c");
    EXPECT_EQ(nameOf(UIPalette::background().resolved(Appearance::light)), "#fbf6ea");
    EXPECT_EQ(nameOf(UIPalette::accentDeep().resolved(Appearance::light)), "#d9524a");
}

TEST(TessiroColorsTest, TitlesCapitaliseTheRawName)
{
    EXPECT_EQ(tessiroColor::title(TessiroColor::gray), "Gray");
    EXPECT_EQ(tessiroColor::title(TessiroColor::teal), "Teal");
}

TEST(TessiroColorsTest, SuggestsAFreeColourForANewChannel)
{
    using C = TessiroColor;
    struct Row
    {
        const char* name;
        Channel::Kind kind;
        std::vector<TessiroColor> inUse;
        TessiroColor expected;
    };
    // Each row gives a channel kind, the colours in use and the expected suggestion; for example,
    // photos with every colour but gray taken still expects pink, and off with only gray taken
    // expects plum.
    const Row rows[] = {
        { "photos, pink and teal taken", Channel::Kind::photos({}), { C::pink, C::teal }, C::coral },
        { "photos, nothing taken", Channel::Kind::photos({}), {}, C::pink },
        { "photos, all but gray taken", Channel::Kind::photos({}),
            { C::teal, C::coral, C::pink, C::yellow, C::plum, C::blue, C::mint }, C::pink },
        { "off, only gray taken", Channel::Kind::off(), { C::gray }, C::plum },
        { "dashboard", Channel::Kind::dashboard(), {}, C::teal },
        { "pictures, yellow taken", Channel::Kind::pictures(), { C::yellow }, C::teal },
    };
    for (const Row& row : rows) {
        // Names the failing row in the message, since all rows share one assertion.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tessiroColor::suggestedForChannel(row.kind, row.inUse), row.expected);
    }
}
