/*
 * Checks the command-line option grammars one parser at a time: card and layout words, whole
 * numbers and the numbers built on them, style and face lists, countdowns, people, web cards,
 * switches, themes, per-card looks, photo-server addresses and folder paths. Each case feeds
 * literal option text through text() and either compares the parser's result or expects
 * OptionRejected. Parsers that merge with existing data, such as peopleList, webList and ownLooks,
 * are given that data, and the checks cover what carries over from it.
 */
#include "TessiroKorvel/cli/OptionGrammars.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::CLI;

namespace {

// Builds the QString from UTF-8, so escaped non-ASCII bytes in the cases arrive as the characters
// they encode.
QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(OptionGrammarsTest, CardListsKeepKnownKindsInOrder)
{
    // Unknown words are dropped, not rejected: moon is skipped and the two known kinds keep their
    // typed order.
    EXPECT_EQ(cardList(text("today,moon,week")), (std::vector<CardKind> { CardKind::today, CardKind::week }));
    // Empty pieces are skipped but duplicates are kept, so both todays come back.
    EXPECT_EQ(cardList(text(",today,,today")), (std::vector<CardKind> { CardKind::today, CardKind::today }));
    // A capitalised kind throws OptionRejected, while the lowercase unknown moon above was only
    // skipped.
    EXPECT_THROW(cardList(text("Today")), OptionRejected);
    // Two spellings, glance and all-in-one, map to the same layout.
    EXPECT_EQ(layoutWord(text("glance")), DashLayout::allInOne);
    EXPECT_EQ(layoutWord(text("all-in-one")), DashLayout::allInOne);
}

TEST(OptionGrammarsTest, NumbersReadWholeOrNotAtAll)
{
    struct Row
    {
        const char* text;
        std::optional<qint64> number;
    };
    // Each row pairs an input with the expected number, where nullopt means refused. A sign is
    // allowed, but surrounding spaces, exponent notation, empty text, the escaped non-ASCII bytes
    // and a value beyond qint64 all give nullopt rather than a partial or clamped read.
    for (const Row& row : { Row { "15", 15 }, Row { "+15", 15 }, Row { "-3", -3 }, Row { " 15", std::nullopt },
             Row { "15 ", std::nullopt }, Row { "1e3", std::nullopt }, Row { "", std::nullopt },
             Row { "\xD9\xA1\xD9\xA5", std::nullopt }, Row { "99999999999999999999", std::nullopt } }) {
        // Labels any failure with the row's input so the failing case in the loop can be found.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(wholeNumber(text(row.text)), row.number);
    }
    EXPECT_EQ(picturesNumber(text("-4")), -4); // the deck keeps 1 to 12 itself
    // This value fits in qint64 but still gives nullopt, so picturesNumber accepts a narrower
    // range than wholeNumber.
    EXPECT_EQ(picturesNumber(text("99999999999")), std::nullopt);
    EXPECT_EQ(refreshMinutes(text("1")), 1);
    // A word that is not a number gives nullopt, but zero parses and then throws, so an
    // out-of-range number is an error rather than an absent value.
    EXPECT_EQ(refreshMinutes(text("soon")), std::nullopt);
    EXPECT_THROW(refreshMinutes(text("0")), OptionRejected);

    struct Veil
    {
        const char* text;
        std::optional<double> veil;
    };
    // veilNumber clamps into 0.4 to 0.9: 2 becomes 0.9, while 0.1 and -inf become 0.4. nan, a
    // comma decimal, a leading space, trailing letters and empty text give nullopt.
    for (const Veil& row : { Veil { "0.5", 0.5 }, Veil { "2", 0.9 }, Veil { "0.1", 0.4 }, Veil { "-inf", 0.4 },
             Veil { "nan", std::nullopt }, Veil { "0,5", std::nullopt }, Veil { " 0.5", std::nullopt },
             Veil { "0.5x", std::nullopt }, Veil { "", std::nullopt } }) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(veilNumber(text(row.text)), row.veil);
    }
}

TEST(OptionGrammarsTest, StylesCountPositionsAfterDroppingEmptyPieces)
{
    // Positions are counted after empty pieces are dropped, so frosted, the third piece typed, is
    // keyed glance2, not glance3.
    const std::map<QString, GlanceStyle> styles = stylesByPosition(text("photo,,frosted"));
    EXPECT_EQ(styles,
        (std::map<QString, GlanceStyle> { { "glance1", GlanceStyle::photo }, { "glance2", GlanceStyle::frosted } }));
    // A null string gives an empty map, not an error.
    EXPECT_TRUE(stylesByPosition(QString()).empty());
    // Pieces after the twelfth are not even checked.
    EXPECT_EQ(
        stylesByPosition(text("wall,wall,wall,wall,wall,wall,wall,wall,wall,wall,wall,wall,nonsense")).size(), 12u);
}

TEST(OptionGrammarsTest, CountdownsAreDatesInTheUsersZone)
{
    // The calendar fixes the zone and locale the dates are built in, so expected dates come from
    // calendar.date for the same day.
    const LocalCalendar calendar(text("Europe/Berlin"), text("en_GB"));
    // Entries are title=date pieces split on semicolons, and the empty piece between them is
    // skipped.
    const std::vector<Countdown> countdowns = countdownList(text("Trip=2026-07-01;;Birthday=2026-12-24"), calendar);
    ASSERT_EQ(countdowns.size(), 2u);
    EXPECT_EQ(countdowns[0].title, text("Trip"));
    EXPECT_EQ(countdowns[0].date, *calendar.date(2026, 7, 1));
    EXPECT_EQ(countdowns[1].title, text("Birthday"));
    // A lone separator gives an empty list, not an error.
    EXPECT_TRUE(countdownList(text(";"), calendar).empty());
    // An impossible date throws: February 29 exists only in leap years, so the non-leap year is
    // refused and the leap year below is accepted.
    EXPECT_THROW(countdownList(text("Leap=2026-02-29"), calendar), OptionRejected);
    EXPECT_EQ(countdownList(text("Leap=2028-02-29"), calendar).size(), 1u);
}

TEST(OptionGrammarsTest, PeopleKeepWhoTheyWere)
{
    const TodoPerson ann { QUuid::createUuid(), text("Ann"), text("#112233") };
    // Names match existing people without regard to letter case, and a match is reused whole. ann
    // keeps Ann's id, stored spelling and colour, the later ANN entry is dropped as a duplicate,
    // and the blank piece is skipped, which leaves three people.
    const std::vector<TodoPerson> people = peopleList(text("ann, Bob=#a1b2c3,ANN=#000000,   ,Zo\xC3\xAB"), { ann });
    ASSERT_EQ(people.size(), 3u);
    EXPECT_EQ(people[0].id, ann.id);
    EXPECT_EQ(people[0].name, text("Ann"));
    EXPECT_EQ(people[0].colorHex, text("#112233"));
    EXPECT_EQ(people[1].name, text("Bob"));
    // A colour that is given comes back uppercased.
    EXPECT_EQ(people[1].colorHex, text("#A1B2C3"));
    EXPECT_EQ(people[2].name, text("Zo\xC3\xAB"));
    EXPECT_EQ(people[2].colorHex, TodoPerson::nextColor({ people[0].colorHex, people[1].colorHex }));
    // An empty value gives no people, even when existing people are passed in.
    EXPECT_TRUE(peopleList(QString(), { ann }).empty());
}

TEST(OptionGrammarsTest, WebPagesTakeTheirMinutesFromTheEnd)
{
    // kept is a stored web card with its own URL and look; today is a non-web card that must pass
    // through untouched.
    DeckCard kept = DeckCard::fromStarter(DeckCard::Starter::web);
    kept.web->url = text("https://example.com/board");
    kept.look = CardLook { Paper::night };
    const DeckCard today = DeckCard::fromStarter(DeckCard::Starter::today);

    struct Row
    {
        const char* value;
        const char* url;
        int minutes;
    };
    // The first = splits off the name, and the minutes are read from the last = piece only when it
    // is a number. page=5 yields the URL up to page with 5 minutes, and page=5=30 keeps page=5
    // with 30. A URL whose last piece is not a number, such as view=week, is kept whole with 30
    // minutes. Spaces around the name and URL are trimmed.
    for (const Row& row : { Row { "A=https://example.com/?view=week", "https://example.com/?view=week", 30 },
             Row { "A=https://example.com/?page=5", "https://example.com/?page", 5 },
             Row { "A=https://example.com/?page=5=30", "https://example.com/?page=5", 30 },
             Row { "  A  =  https://example.com/x  ", "https://example.com/x", 30 } }) {
        SCOPED_TRACE(row.value);
        // The typed list replaces the web card, while the non-web card stays first and equal to
        // what was passed in.
        const std::vector<DeckCard> deck = webList(text(row.value), { today, kept });
        ASSERT_EQ(deck.size(), 2u);
        EXPECT_EQ(deck[0], today);
        ASSERT_TRUE(deck[1].web);
        EXPECT_EQ(deck[1].web->url, text(row.url));
        EXPECT_EQ(deck[1].web->refreshMinutes, row.minutes);
        EXPECT_EQ(deck[1].web->name, text("A"));
    }
    // Because this URL matches the stored card's URL, the result keeps that card's id and look.
    const std::vector<DeckCard> again = webList(text("Board=https://example.com/board"), { today, kept });
    EXPECT_EQ(again[1].id, kept.id);
    EXPECT_EQ(again[1].look, kept.look);
    // A value with no entries removes every web card and keeps only the others.
    EXPECT_EQ(webList(text(";"), { today, kept }), std::vector<DeckCard> { today });
}

TEST(OptionGrammarsTest, SwitchWordsAreExact)
{
    // onSwitch accepts only the exact word on. offSwitch returns false for lowercase off but true
    // for OFF and for a null string, so it is not the negation of onSwitch.
    EXPECT_TRUE(onSwitch(text("on")));
    EXPECT_FALSE(onSwitch(text("On")));
    EXPECT_FALSE(onSwitch(text("yes")));
    EXPECT_FALSE(offSwitch(text("off")));
    EXPECT_TRUE(offSwitch(text("OFF")));
    EXPECT_TRUE(offSwitch(QString()));
}

TEST(OptionGrammarsTest, ThemesBringTheirWholeLook)
{
    // The paper theme gives the default CardLook, and night sets only the paper checked here. auto
    // pairs cream paper with a night evening.
    EXPECT_EQ(themeLook(themeWord(text("paper"))), CardLook());
    EXPECT_EQ(themeLook(themeWord(text("night"))).paper, Paper::night);
    const CardLook automatic = themeLook(themeWord(text("auto")));
    EXPECT_EQ(automatic.paper, Paper::cream);
    EXPECT_EQ(automatic.evening, Paper::night);
    // none gives nullopt, and times maps to PrivacyMode::timesOnly.
    EXPECT_EQ(afterDarkWord(text("none")), std::nullopt);
    EXPECT_EQ(privacyWord(text("times")), PrivacyMode::timesOnly);
}

TEST(OptionGrammarsTest, FacesAndDecksReadTheirWidgets)
{
    // The first pipe field is the corner and the second is the comma list of slots; here that
    // field is empty, so slotList is empty.
    const GlanceFace face = faceText(text("sun||todoCount|none"));
    EXPECT_EQ(face.corner, Complication::sun);
    EXPECT_TRUE(face.slotList.empty());
    // Slot names that are not recognised are dropped: of comingUp, moon and monthNext, only
    // comingUp survives.
    EXPECT_EQ(faceText(text("weather|comingUp,moon,monthNext|countdown|updated")).slotList,
        std::vector<Complication> { Complication::comingUp });

    // Each number becomes a glanceN key, and a repeated number keeps the last face given, here the
    // sun corner.
    const std::map<QString, GlanceFace> faces
        = facesByNumber(text("2=weather|today|countdown|updated;2=sun|week|none|none"));
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces.at(text("glance2")).corner, Complication::sun);

    // Each semicolon piece is style:slots. A detailed slot word such as monthDetailed becomes the
    // month slot plus options.detailed, and a piece with no colon or with an empty slot part gets
    // no slots.
    const std::vector<DeckCard> deck = deckList(text("wall:monthDetailed,moon;paper;photo:"));
    ASSERT_EQ(deck.size(), 3u);
    EXPECT_EQ(deck[0].face.slotList, std::vector<Complication> { Complication::month });
    EXPECT_TRUE(deck[0].options.detailed);
    EXPECT_TRUE(deck[1].face.slotList.empty());
    EXPECT_EQ(deck[2].style, GlanceStyle::photo);
    QString fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen += text("grid;");
    // Fourteen pieces yield twelve cards; the extra pieces are dropped.
    EXPECT_EQ(deckList(fourteen).size(), 12u);
}

TEST(OptionGrammarsTest, OwnLooksFillGapsFromTheHouseLook)
{
    DashSettings working;
    // This is the house look whose fields fill whatever a card's own look leaves out.
    working.look = CardLook { Paper::sky, Paper::plum, Ink::leaf, CardType::poster, CardSize::big, Finish::grain };
    // Pieces are kind:paper:ink:type, and anything after the type, such as extra, is ignored. An
    // unknown paper like moon leaves the house paper, and a kind named twice gives two entries.
    // Worked: week:night:teal:rounded keeps plum evening, big size and grain finish from the house
    // look.
    const auto looks = ownLooks(text("today:moon;week:night:teal:rounded:extra;today:sage"), working);
    ASSERT_EQ(looks.size(), 3u);
    EXPECT_EQ(looks[0].second.look->paper, Paper::sky);
    EXPECT_EQ(looks[1].second.look,
        (CardLook { Paper::night, Paper::plum, Ink::teal, CardType::rounded, CardSize::big, Finish::grain }));
    EXPECT_EQ(looks[2].second.look->paper, Paper::sage);
}

TEST(OptionGrammarsTest, PhotoServerAddressesAndChoices)
{
    struct Row
    {
        const char* typed;
        const char* server;
    };
    // Typed addresses are normalised. A missing scheme becomes http and surrounding spaces are
    // trimmed. A trailing api, auth/login or photos path is removed together with any query and
    // fragment, while a path prefix before it stays.
    for (const Row& row : { Row { "photos.example:2283", "http://photos.example:2283" },
             Row { " https://photos.example/api/ ", "https://photos.example" },
             Row { "https://photos.example/auth/login?next=1#x", "https://photos.example" },
             Row { "http://10.0.0.2/immich/photos", "http://10.0.0.2/immich" } }) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(immichServer(text(row.typed)), text(row.server));
    }
    // An address with no host throws, with or without a path after it.
    EXPECT_THROW(immichServer(text("http://")), OptionRejected);
    EXPECT_THROW(immichServer(text("https:///api")), OptionRejected);

    // Choices are comma pieces, either a bare flag like all or kind:id. Fields after the id are
    // ignored, and each kind collects into its own list.
    const ImmichChoices choices = immichFrom(text("all,album:a1:extra,person:p1,photo:x9"));
    EXPECT_TRUE(choices.all);
    EXPECT_FALSE(choices.favorites);
    ASSERT_EQ(choices.albums.size(), 1u);
    EXPECT_EQ(choices.albums[0].id, text("a1"));
    EXPECT_EQ(choices.people.size(), 1u);
    EXPECT_EQ(choices.photoIDs, std::vector<QString> { text("x9") });
    // A null value sets no flags.
    EXPECT_FALSE(immichFrom(QString()).all);
}

TEST(OptionGrammarsTest, FoldersExpandTheHomeFolder)
{
    // Only a leading ~/ is replaced by the home path; a tilde anywhere else stays as typed.
    EXPECT_EQ(folderPath(text("~/Pictures")), QDir::homePath() + text("/Pictures"));
    EXPECT_EQ(folderPath(text("/srv/~pictures")), text("/srv/~pictures"));
}
