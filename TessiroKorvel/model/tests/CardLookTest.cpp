/*
 * Tests card looks through the shared JSON helpers decode, decodeError, compact and roundTrip. The
 * cases cover lenient member-by-member decoding of a look, writing the evening paper only when it
 * is set, and strict decoding of named looks. They also check the fonts each card type picks for
 * titles and body text, which papers count as dark, and the stable built-in looks.
 */
#include "JsonTesting.h"
#include "TessiroKorvel/model/NamedLook.h"

using namespace korvel;
using namespace korvel::testing;

TEST(CardLookTest, LooksReadLenientlyMemberByMember)
{
    struct Row
    {
        const char* text;
        CardLook look;
    };
    // A default look: cream paper, no evening paper, coral ink, classic type, regular size and no
    // finish, as the unmentioned members of the second row show.
    const CardLook standard;
    // Bad members are dropped one by one. In the last row, "huge", the number 3 and "Night" (wrong
    // letter case) fall back to their defaults, while "poster" still sets the type and the unknown
    // "extra" key is ignored. A null, empty or unknown evening value leaves the evening paper
    // unset.
    const Row rows[] = {
        { "{}", standard },
        { R"({"paper":"night","ink":"teal"})",
            { Paper::night, std::nullopt, Ink::teal, CardType::classic, CardSize::regular, Finish::none } },
        { R"({"evening":null})", standard },
        { R"({"evening":""})", standard },
        { R"({"evening":"dusk"})", standard },
        { R"({"evening":"plum"})",
            { Paper::cream, Paper::plum, Ink::coral, CardType::classic, CardSize::regular, Finish::none } },
        { R"({"size":"huge","finish":3,"paper":"Night","type":"poster","extra":true})",
            { Paper::cream, std::nullopt, Ink::coral, CardType::poster, CardSize::regular, Finish::none } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(decode<CardLook>(row.text), row.look);
    }
    // Leniency applies only inside the object: a string or an array where the look object belongs
    // is still an error.
    EXPECT_TRUE(decodeError<CardLook>("\"cream\"").has_value());
    EXPECT_TRUE(decodeError<CardLook>("[]").has_value());
}

TEST(CardLookTest, WritesEveningOnlyWhenSet)
{
    const CardLook plain;
    // With no evening paper there is no evening key. Members are written in the fixed order paper,
    // evening, ink, type, size, finish.
    EXPECT_EQ(compact(plain), R"({"paper":"cream","ink":"coral","type":"classic","size":"regular","finish":"none"})");
    EXPECT_EQ(roundTrip(plain), plain);
    CardLook dusk { Paper::sage, Paper::night, Ink::leaf, CardType::typewriter, CardSize::big, Finish::grain };
    EXPECT_EQ(compact(dusk),
        R"({"paper":"sage","evening":"night","ink":"leaf","type":"typewriter","size":"big","finish":"grain"})");
    EXPECT_EQ(roundTrip(dusk), dusk);
    // The evening paper takes part in equality, so removing it gives a different look.
    EXPECT_NE(
        dusk, (CardLook { Paper::sage, std::nullopt, Ink::leaf, CardType::typewriter, CardSize::big, Finish::grain }));
}

TEST(CardLookTest, NamedLooksAreStrict)
{
    // One well-formed id is reused by the failing rows so that each row fails for one reason only.
    const char* id = "0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6";
    const std::string good = std::string(R"({"id":")") + id + R"(","name":"Dusk","look":{"paper":"plum"}})";
    const NamedLook look = decode<NamedLook>(good.c_str());
    EXPECT_EQ(look.name, QStringLiteral("Dusk"));
    EXPECT_EQ(look.look.paper, Paper::plum);
    EXPECT_EQ(roundTrip(look), look);

    // The failures are, in order: a missing name, an id that is not a UUID, a look given as a
    // string, and a missing look.
    for (std::string bad :
        { std::string(R"({"id":")") + id + R"(","look":{}})", std::string(R"({"id":"Dusk","name":"Dusk","look":{}})"),
            std::string(R"({"id":")") + id + R"(","name":"Dusk","look":"plum"})",
            std::string(R"({"id":")") + id + R"(","name":"Dusk"})" }) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(decodeError<NamedLook>(bad.c_str()).has_value());
    }
}

TEST(CardLookTest, FontsOfEachType)
{
    using W = CardFont::Weight;
    using D = CardFont::Design;
    struct Row
    {
        CardFont actual;
        CardFont expected;
    };
    // Named faces scale by card type. Typewriter and poster titles shrink (100 gives 94, 50 gives
    // 47), poster text shrinks as 50 gives 48 and typewriter text as 20 gives 18, while playful
    // faces keep their size. For text, each requested weight maps onto the few faces a family has:
    // poster heavy gives bold and light gives regular, while typewriter medium rounds up to
    // semibold and black to bold. Classic and rounded pass size and weight to the system font,
    // classic text using the standard design rather than its title's serif.
    const Row rows[] = {
        { CardType(CardType::typewriter).titleFont(100),
            CardFont::named(QStringLiteral("AmericanTypewriter-Semibold"), 94) },
        { CardType(CardType::poster).titleFont(50), CardFont::named(QStringLiteral("Futura-Bold"), 47) },
        { CardType(CardType::playful).titleFont(40), CardFont::named(QStringLiteral("Pommely-Regular"), 40) },
        { CardType(CardType::classic).titleFont(30), CardFont::system(30, W::semibold, D::serif) },
        { CardType(CardType::rounded).titleFont(30), CardFont::system(30, W::bold, D::rounded) },
        { CardType(CardType::poster).textFont(50, W::heavy), CardFont::named(QStringLiteral("AvenirNext-Bold"), 48) },
        { CardType(CardType::poster).textFont(50, W::semibold),
            CardFont::named(QStringLiteral("AvenirNext-DemiBold"), 48) },
        { CardType(CardType::poster).textFont(50, W::medium),
            CardFont::named(QStringLiteral("AvenirNext-Medium"), 48) },
        { CardType(CardType::poster).textFont(50, W::light),
            CardFont::named(QStringLiteral("AvenirNext-Regular"), 48) },
        { CardType(CardType::typewriter).textFont(20, W::medium),
            CardFont::named(QStringLiteral("AmericanTypewriter-Semibold"), 18) },
        { CardType(CardType::typewriter).textFont(20, W::regular),
            CardFont::named(QStringLiteral("AmericanTypewriter"), 18) },
        { CardType(CardType::typewriter).textFont(20, W::black),
            CardFont::named(QStringLiteral("AmericanTypewriter-Bold"), 18) },
        { CardType(CardType::playful).textFont(20, W::medium),
            CardFont::named(QStringLiteral("Tallicot-Regular"), 20) },
        { CardType(CardType::playful).textFont(20, W::black), CardFont::named(QStringLiteral("Tallicot-Bold"), 20) },
        { CardType(CardType::playful).textFont(20, W::semibold),
            CardFont::named(QStringLiteral("Tallicot-Semibold"), 20) },
        { CardType(CardType::classic).textFont(20, W::light), CardFont::system(20, W::light, D::standard) },
        { CardType(CardType::rounded).textFont(20, W::heavy), CardFont::system(20, W::heavy, D::rounded) },
    };
    for (const Row& row : rows) {
        // Rows with a named face are traced by that name, and system-font rows by the word
        // "system".
        SCOPED_TRACE(row.expected.face.value_or(QStringLiteral("system")).toStdString());
        EXPECT_EQ(row.actual.face, row.expected.face);
        // Sizes are compared with EXPECT_DOUBLE_EQ, which allows a few units in the last place.
        EXPECT_DOUBLE_EQ(row.actual.size, row.expected.size);
        EXPECT_EQ(row.actual.weight, row.expected.weight);
        EXPECT_EQ(row.actual.design, row.expected.design);
    }
}

TEST(CardLookTest, DarkPapersAndBuiltInLooks)
{
    // Among all papers, night and plum, and only those two, must report dark.
    for (Paper paper : Paper::allCases())
        EXPECT_EQ(paper.isDark(), paper == Paper::night || paper == Paper::plum)
            << paper.rawValueString().toStdString();

    const auto& looks = NamedLook::builtIns();
    ASSERT_EQ(looks.size(), 4u);
    EXPECT_EQ(looks[0].name, QStringLiteral("Morning"));
    EXPECT_EQ(looks[1].look,
        (CardLook { Paper::night, std::nullopt, Ink::coral, CardType::classic, CardSize::regular, Finish::grain }));
    EXPECT_EQ(looks[3].name, QStringLiteral("Poster"));
    // A second call must return the same ids, so the built-in looks do not draw new ids on each
    // call.
    const auto& again = NamedLook::builtIns();
    for (std::size_t i = 0; i < looks.size(); ++i)
        EXPECT_EQ(looks[i].id, again[i].id);
}
