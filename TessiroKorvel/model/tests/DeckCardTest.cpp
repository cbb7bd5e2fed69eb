/*
 * Checks how a DeckCard is read from and written to JSON, what the starter cards and the default
 * deck hold, and what a card derives from its style and panel. Decoding falls back member by
 * member, so one bad member takes its default while the others still read; only a non-object root
 * is an error. Writing uses a fixed key order and leaves out the look and the web page when they
 * are absent. The helper builds a card of a given style with only the panel slot list set.
 */
#include "TessiroKorvel/model/DeckCard.h"
#include "JsonTesting.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

using C = Complication;

DeckCard card(GlanceStyle style, std::vector<Complication> panel)
{
    DeckCard card;
    card.style = style;
    card.face.slotList = std::move(panel);
    return card;
}

} // namespace

TEST(DeckCardTest, EmptyObjectReadsAsAFrostedCard)
{
    const DeckCard first = decode<DeckCard>("{}");
    // Each decode of a card with no id gives it a new one, so two decodes of the same text differ.
    EXPECT_NE(first.id, decode<DeckCard>("{}").id);
    EXPECT_EQ(first.style, GlanceStyle::frosted);
    EXPECT_EQ(first.face, GlanceFace());
    EXPECT_FALSE(first.look);
    EXPECT_EQ(first.options, CardSetup());
    EXPECT_TRUE(first.enabled);
    // A card whose style is not web carries no page.
    EXPECT_FALSE(first.web);
}

TEST(DeckCardTest, WebCardWithoutPageGetsANewOne)
{
    // A web-style card with no page gets a fresh default page, with the defaults checked below.
    const DeckCard web = decode<DeckCard>(R"({"style":"web"})");
    ASSERT_TRUE(web.web);
    EXPECT_EQ(web.web->name, QStringLiteral("Web page"));
    EXPECT_EQ(web.web->url, QString());
    EXPECT_TRUE(web.web->enabled);
    EXPECT_EQ(web.web->refreshMinutes, 30);
    EXPECT_FALSE(decode<DeckCard>(R"({"style":"paper"})").web);
}

TEST(DeckCardTest, UnreadableMembersTakeTheirFallbacksAlone)
{
    const DeckCard odd = decode<DeckCard>(
        R"({"style":"mosaic","enabled":"off","face":["news"],"options":7,"look":{"paper":"plum"},"web":[]})");
    EXPECT_EQ(odd.style, GlanceStyle::frosted);
    EXPECT_TRUE(odd.enabled);
    EXPECT_EQ(odd.face, GlanceFace());
    EXPECT_EQ(odd.options, CardSetup());
    ASSERT_TRUE(odd.look);
    EXPECT_EQ(odd.look->paper, Paper::plum);
    EXPECT_FALSE(odd.web);
    // A real false for enabled is honoured.
    EXPECT_FALSE(decode<DeckCard>(R"({"enabled":false})").enabled);
    // A string root cannot be read as a card at all, so it gives an error instead of fallbacks.
    EXPECT_TRUE(decodeError<DeckCard>("\"card\"").has_value());
}

TEST(DeckCardTest, WritesLookAndPageOnlyWhenPresent)
{
    DeckCard plain = DeckCard::fromStarter(DeckCard::Starter::today);
    const Json written = writeJson(plain);
    EXPECT_FALSE(written.contains("look"));
    EXPECT_FALSE(written.contains("web"));
    std::vector<std::string> keys;
    for (auto it = written.begin(); it != written.end(); ++it)
        keys.push_back(it.key());
    // Keys come out in this fixed order, not sorted.
    EXPECT_EQ(keys, (std::vector<std::string> { "id", "style", "face", "options", "enabled" }));
    EXPECT_EQ(roundTrip(plain), plain);

    DeckCard full = DeckCard::fromStarter(DeckCard::Starter::web);
    // A look, a negative month offset and a disabled card all have to survive the round trip.
    full.look = CardLook { Paper::night, Paper::plum, Ink::berry, CardType::rounded, CardSize::cozy, Finish::mat };
    full.options.monthOffset = -1;
    full.enabled = false;
    EXPECT_EQ(roundTrip(full), full);
    EXPECT_NE(roundTrip(full), plain);
}

TEST(DeckCardTest, StartersAndTheDefaultDeck)
{
    using S = DeckCard::Starter;
    struct Row
    {
        S starter;
        GlanceStyle style;
        GlanceFace face;
        bool page;
    };
    GlanceFace webFace;
    // The web starter's face has no corner, panel or footers.
    webFace.corner = C::none;
    webFace.slotList = {};
    webFace.footLeft = C::none;
    webFace.footRight = C::none;
    // A default face with only the panel list replaced.
    const auto standard = [](std::vector<Complication> panel) {
        GlanceFace face;
        face.slotList = std::move(panel);
        return face;
    };
    const Row rows[] = {
        { S::today, GlanceStyle::photo, standard({ C::today }), false },
        { S::month, GlanceStyle::paper, standard({ C::month }), false },
        { S::weather, GlanceStyle::photo, standard({ C::forecast }), false },
        { S::picture, GlanceStyle::picture, standard({}), false },
        { S::everything, GlanceStyle::frosted, standard({ C::comingUp, C::todo }), false },
        { S::web, GlanceStyle::web, webFace, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(DeckCard::Starter(row.starter).rawValueString().toStdString());
        const DeckCard made = DeckCard::fromStarter(row.starter);
        EXPECT_EQ(made.style, row.style);
        EXPECT_EQ(made.face, row.face);
        EXPECT_EQ(made.web.has_value(), row.page);
        EXPECT_EQ(made.options, CardSetup());
        EXPECT_TRUE(made.enabled);
        EXPECT_FALSE(made.look);
    }
    // Every call to fromStarter draws a new id.
    EXPECT_NE(DeckCard::fromStarter(S::today).id, DeckCard::fromStarter(S::today).id);

    const auto& deck = DeckCard::defaultDeck();
    ASSERT_EQ(deck.size(), 2u);
    // The second default card shows the week, which none of the starters above gives.
    EXPECT_EQ(deck[0].face.slotList, std::vector<Complication> { C::today });
    EXPECT_EQ(deck[1].face.slotList, std::vector<Complication> { C::week });
    // A second call gives back the same ids.
    EXPECT_EQ(DeckCard::defaultDeck()[0].id, deck[0].id);
}

TEST(DeckCardTest, PlainKindsAndTitles)
{
    struct Row
    {
        DeckCard card;
        std::optional<CardKind> plain;
        const char* title;
    };
    DeckCard namedWeb = DeckCard::fromStarter(DeckCard::Starter::web);
    namedWeb.web->name = QStringLiteral("Tides");
    DeckCard unnamedWeb = DeckCard::fromStarter(DeckCard::Starter::web);
    unnamedWeb.web->name.clear();
    const Row rows[] = {
        { card(GlanceStyle::photo, { C::today, C::today }), CardKind::today, "Today" },
        { card(GlanceStyle::full, { C::today }), std::nullopt, "Today" },
        { card(GlanceStyle::paper, { C::weather }), std::nullopt, "Date" },
        { card(GlanceStyle::alongside, { C::forecast }), CardKind::weather, "Weather" },
        { card(GlanceStyle::paper, { C::month, C::sun }), CardKind::month, "Month" },
        { card(GlanceStyle::photo, { C::comingUp }), std::nullopt, "Coming up" },
        { card(GlanceStyle::photo, { C::countdowns }), std::nullopt, "Countdowns" },
        { card(GlanceStyle::frosted, { C::forecast, C::todo }), std::nullopt, "Forecast + 1" },
        { card(GlanceStyle::photo, { C::comingUp, C::todo, C::news }), std::nullopt, "Coming up + 2" },
        { card(GlanceStyle::picture, { C::today }), std::nullopt, "Picture" },
        { namedWeb, std::nullopt, "Tides" },
        { unnamedWeb, std::nullopt, "Web page" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(row.card.plainKind(), row.plain);
        EXPECT_EQ(row.card.title(), QString::fromLatin1(row.title));
    }
}

TEST(DeckCardTest, OptionRowsFollowTheKindAndStyle)
{
    const auto labels = [](const DeckCard& card) {
        QStringList labels;
        // Collects only the labels, in the order the rows are given.
        for (const auto& row : card.optionToggles())
            labels << row.label;
        return labels;
    };
    EXPECT_EQ(labels(DeckCard::fromStarter(DeckCard::Starter::todo)),
        (QStringList { QStringLiteral("Names"), QStringLiteral("Due dates") }));
    EXPECT_EQ(labels(DeckCard::fromStarter(DeckCard::Starter::month)),
        (QStringList { QStringLiteral("Fill the card with the grid and each day's details"),
            QStringLiteral("Coming up: nights away") }));
    EXPECT_EQ(
        labels(DeckCard::fromStarter(DeckCard::Starter::picture)), QStringList { QStringLiteral("Day and date") });
    // The everything starter offers no option rows.
    EXPECT_TRUE(labels(DeckCard::fromStarter(DeckCard::Starter::everything)).isEmpty());

    DeckCard weather = DeckCard::fromStarter(DeckCard::Starter::weather);
    const auto rows = weather.optionToggles();
    ASSERT_EQ(rows.size(), 1u);
    // Each row carries a pointer to a CardSetup member, so applying it to the card's options
    // switches that option; the weather card's one row is rain.
    weather.options.*(rows[0].option) = false; // the row switches the card's own option
    EXPECT_FALSE(weather.options.rain);
}
