/*
 * Checks GlanceFace's derived data: which widgets fill the panel, which data a face needs, the
 * face built from the older list of card kinds, and lenient reading with a fixed written form. It
 * also covers CardSetup's reading defaults and written form, and the catalogue of Complication
 * widgets. The helper builds a face from a corner, a panel list and two footers, with footers left
 * at none unless given.
 */
#include "TessiroKorvel/model/GlanceFace.h"
#include "JsonTesting.h"
#include "TessiroKorvel/model/CardSetup.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

using C = Complication;

GlanceFace face(C corner, std::vector<Complication> panel, C footLeft = C::none, C footRight = C::none)
{
    GlanceFace face;
    face.corner = corner;
    face.slotList = std::move(panel);
    face.footLeft = footLeft;
    face.footRight = footRight;
    return face;
}

} // namespace

TEST(GlanceFaceTest, PanelSlotsKeepEachPanelWidgetOnceUpToFour)
{
    EXPECT_EQ(
        face(C::none, { C::weather, C::today, C::today, C::news, C::sun, C::week, C::month, C::forecast }).panelSlots(),
        (std::vector<Complication> { C::today, C::news, C::week, C::month }));
    // Neither widget here is a panel widget, so nothing is left.
    EXPECT_TRUE(face(C::none, { C::updated, C::countdown }).panelSlots().empty());
    EXPECT_EQ(face(C::none, { C::countdowns, C::comingUp }).panelSlots(),
        (std::vector<Complication> { C::countdowns, C::comingUp }));
}

TEST(GlanceFaceTest, WhichDataAFaceNeeds)
{
    struct Row
    {
        const char* name;
        GlanceFace face;
        bool events, todos, month, news;
    };
    const Row rows[] = {
        { "to-do count in the corner", face(C::todoCount, {}), false, true, false, false },
        { "next event in the footer", face(C::none, {}, C::nextEvent), true, false, false, false },
        { "week only", face(C::none, { C::week }), true, false, false, false },
        { "month", face(C::none, { C::sun, C::month }), true, false, true, false },
        { "news in the right footer", face(C::none, {}, C::none, C::news), false, false, false, true },
        { "standard", GlanceFace(), true, false, false, false },
        { "nothing", face(C::weather, { C::forecast, C::countdowns }, C::sun, C::updated), false, false, false, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.face.showsEvents(), row.events);
        EXPECT_EQ(row.face.showsTodos(), row.todos);
        EXPECT_EQ(row.face.showsMonth(), row.month);
        EXPECT_EQ(row.face.showsNews(), row.news);
    }
}

TEST(GlanceFaceTest, FaceFromTheOlderCardList)
{
    using K = CardKind;
    struct Row
    {
        std::vector<CardKind> cards;
        bool weather;
        GlanceFace expected;
    };
    const Row rows[] = {
        { { K::week, K::news, K::today }, false, face(C::none, { C::comingUp, C::news }, C::countdown, C::updated) },
        { { K::week, K::todo }, true, face(C::weather, { C::todo, C::week }, C::countdown, C::updated) },
        { { K::today, K::todo, K::today }, true, face(C::weather, { C::today, C::todo }, C::countdown, C::updated) },
        { { K::month, K::photo }, true, face(C::weather, {}, C::countdown, C::updated) },
        { {}, true, face(C::weather, {}, C::countdown, C::updated) },
        { { K::today, K::week }, true, GlanceFace() }, // the default card list gives the standard face
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cards.size());
        EXPECT_EQ(GlanceFace::fromLegacyCards(row.cards, row.weather), row.expected);
    }
}

TEST(GlanceFaceTest, FacesReadLenientlyAndSlotsAsAWhole)
{
    struct Row
    {
        const char* text;
        GlanceFace expected;
    };
    const Row rows[] = {
        { R"({"corner":"sun"})", face(C::sun, { C::comingUp }, C::countdown, C::updated) },
        { R"({"slots":["news","bogus","todo"]})", GlanceFace() },
        { R"({"slots":[]})", face(C::weather, {}, C::countdown, C::updated) },
        { R"({"slots":null,"footLeft":"Sun"})", GlanceFace() },
        { R"({"slots":"news","footRight":"none"})", face(C::weather, { C::comingUp }, C::countdown, C::none) },
        { R"({"corner":"none","slots":["news","news"],"footLeft":"sun","footRight":"todoCount"})",
            face(C::none, { C::news, C::news }, C::sun, C::todoCount) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const GlanceFace read = decode<GlanceFace>(row.text);
        EXPECT_EQ(read, row.expected);
        EXPECT_EQ(roundTrip(read), read);
    }
    EXPECT_TRUE(decodeError<GlanceFace>("[]").has_value());
    // Members are written in this order, and the default face has a weather corner, a coming-up
    // panel and the countdown and updated footers.
    EXPECT_EQ(compact(GlanceFace()),
        R"({"corner":"weather","slots":["comingUp"],"footLeft":"countdown","footRight":"updated"})");
}

TEST(GlanceFaceTest, CardSetupsReadMissingQrAsOn)
{
    // A stored setup with no "qr" reads it as on, while a newly built one starts with it off.
    const CardSetup stored = decode<CardSetup>("{}");
    const CardSetup fresh;
    EXPECT_TRUE(stored.qr);
    EXPECT_FALSE(fresh.qr);
    CardSetup freshWithQr = fresh;
    freshWithQr.qr = true;
    EXPECT_EQ(stored, freshWithQr); // the only difference
    EXPECT_FALSE(stored.look);
    EXPECT_FALSE(stored.detailed);
    EXPECT_EQ(stored.monthOffset, 0);

    // Wrong types fall back one by one: the string "1" keeps offset 0, "yes" keeps detailed off,
    // and a string look gives no look; rain's real false is honoured.
    const CardSetup odd = decode<CardSetup>(R"({"monthOffset":"1","detailed":"yes","rain":false,"look":"night"})");
    EXPECT_EQ(odd.monthOffset, 0);
    EXPECT_FALSE(odd.detailed);
    EXPECT_FALSE(odd.rain);
    EXPECT_FALSE(odd.look);
    EXPECT_TRUE(decodeError<CardSetup>("[]").has_value());

    // A look object may name only paper; the rest take defaults.
    const CardSetup withLook = decode<CardSetup>(R"({"look":{"paper":"sky"},"monthOffset":2,"qr":false})");
    EXPECT_EQ(withLook.look->paper, Paper::sky);
    EXPECT_EQ(withLook.monthOffset, 2);
    EXPECT_EQ(roundTrip(withLook), withLook);
}

TEST(GlanceFaceTest, SetupWritesEveryOptionButAnAbsentLook)
{
    // Every option is written, in this fixed order, and the absent look is left out.
    EXPECT_EQ(compact(CardSetup()),
        R"({"weather":true,"countdowns":true,"updated":true,"qr":false,"names":true,"dueDates":true,)"
        R"("rain":true,"sources":true,"date":true,"upcoming":true,"detailed":false,"monthOffset":0})");
    EXPECT_EQ(roundTrip(CardSetup()), CardSetup()); // the written "qr" keeps false
}

TEST(GlanceFaceTest, WidgetTitlesAndSymbols)
{
    // Fifteen widgets in all, of which eight are panel widgets.
    ASSERT_EQ(Complication::allCases().size(), 15u);
    int panel = 0;
    for (Complication c : Complication::allCases()) {
        EXPECT_FALSE(c.title().isEmpty());
        EXPECT_FALSE(c.symbolName().isEmpty());
        panel += c.isPanel() ? 1 : 0;
    }
    EXPECT_EQ(panel, 8);
    EXPECT_EQ(Complication(C::sun).title(), QStringLiteral("Sunrise or sunset"));
    EXPECT_EQ(Complication(C::countdown).symbolName(), QStringLiteral("hourglass.bottomhalf.filled"));
    EXPECT_TRUE(Complication(C::countdowns).isPanel());
    EXPECT_FALSE(Complication(C::weather).isPanel());
}
