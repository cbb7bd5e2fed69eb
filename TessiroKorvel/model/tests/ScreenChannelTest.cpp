/*
 * Decodes and encodes screens, channels, schedule slots, screen state and photo-source keys
 * through the JSON helpers, with table-driven rows that give each input and the outcome expected.
 * Each test asserts which malformed shapes must raise a JsonError and which are accepted with
 * fields emptied, and that decoded values survive a write and read round trip. Screen and channel
 * kinds are encoded as a one-key object naming the case; where a case has a payload, that payload
 * sits under "_0". Some tests also pin the exact compact text written, so key names and omitted
 * optionals are fixed.
 */
#include "JsonTesting.h"
#include "TessiroKorvel/model/Channel.h"
#include "TessiroKorvel/model/Screen.h"
#include "TessiroKorvel/model/ScreenState.h"
#include "platform/IsoDate.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// A complete Apple TV reference with all four keys, reused inside the kind rows below.
const char* const appleRef = R"({"service":"Den","tvid":"T1","airplay":"AA:BB","address":"192.0.2.7"})";

// Wraps a kind in a full screen document whose other required keys are fixed, so only the kind
// varies between rows.
std::string screenWithKind(const std::string& kind)
{
    return R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","name":"Den","kind":)" + kind
        + R"(,"enabled":true,"schedule":[],"defaultChannel":"1E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6"})";
}

} // namespace

TEST(ScreenChannelTest, ScreenKindReadsAsWritten)
{
    enum class Read { frame, emptyFrame, appleTV, fails };
    struct Row
    {
        std::string kind;
        Read read;
    };
    // Appletv must hold an object whose "_0" is a full reference; when both keys are present
    // appleTV wins, while a frame that is missing, misspelt, wrapped in "_0", lacks its name or
    // has a non-text mac reads as an empty frame, and a kind that is not an object fails.
    const Row rows[] = {
        { R"({"frame":{"host":"192.0.2.5","name":"Hall","mac":"aa:bb"}})", Read::frame },
        { std::string(R"({"appleTV":{"_0":)") + appleRef + "}}", Read::appleTV },
        { std::string(R"({"frame":{"host":"192.0.2.5","name":"Hall"},"appleTV":{"_0":)") + appleRef + "}}",
            Read::appleTV },
        { R"({"appleTV":null})", Read::fails },
        { R"({"appleTV":"Den"})", Read::fails },
        { R"({"appleTV":{}})", Read::fails },
        { R"({"appleTV":{"_0":{"service":"Den"}}})", Read::fails },
        { R"({})", Read::emptyFrame },
        { R"({"Frame":{"host":"192.0.2.5","name":"Hall"}})", Read::emptyFrame },
        { R"({"frame":{"host":"192.0.2.5"}})", Read::emptyFrame }, // the host is lost with the name
        { R"({"frame":{"_0":{"host":"192.0.2.5","name":"Hall"}}})", Read::emptyFrame },
        { R"({"frame":{"host":"192.0.2.5","name":"Hall","mac":5}})", Read::emptyFrame },
        { R"({"frame":null})", Read::emptyFrame },
        { R"("frame")", Read::fails },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const std::string text = screenWithKind(row.kind);
        // Failing rows only check that an error is raised; the rest are decoded and round-tripped.
        if (row.read == Read::fails) {
            EXPECT_TRUE(decodeError<Screen>(text.c_str()).has_value());
            continue;
        }
        const Screen screen = decode<Screen>(text.c_str());
        switch (row.read) {
        case Read::frame:
            EXPECT_EQ(screen.frameRef(),
                (FrameRef { QStringLiteral("192.0.2.5"), QStringLiteral("Hall"), QStringLiteral("aa:bb") }));
            break;
        case Read::emptyFrame:
            EXPECT_EQ(screen.frameRef(), FrameRef());
            break;
        case Read::appleTV:
            EXPECT_EQ(screen.appleTVRef(),
                (AppleTVRef { QStringLiteral("Den"), QStringLiteral("T1"), QStringLiteral("AA:BB"),
                    QStringLiteral("192.0.2.7") }));
            // frameRef() is empty for an Apple TV screen.
            EXPECT_FALSE(screen.frameRef());
            break;
        case Read::fails:
            break;
        }
        // Every accepted kind, including one read as an empty frame, must write and read back to
        // an equal screen.
        EXPECT_EQ(roundTrip(screen), screen);
    }
}

TEST(ScreenChannelTest, ScreenKindsKeepTheirAsymmetricForm)
{
    // The default kind is written as a frame with empty host and name and no mac; an Apple TV
    // payload goes under "_0", an empty airplay is written as "", and an absent address is
    // omitted.
    EXPECT_EQ(compact(Screen::Kind()), R"({"frame":{"host":"","name":""}})");
    EXPECT_EQ(compact(Screen::Kind::frame(FrameRef { QStringLiteral("h"), QStringLiteral("n"), QStringLiteral("m") })),
        R"({"frame":{"host":"h","name":"n","mac":"m"}})");
    EXPECT_EQ(compact(Screen::Kind::appleTV(AppleTVRef { QStringLiteral("s"), QStringLiteral("t"), QString(), {} })),
        R"({"appleTV":{"_0":{"service":"s","tvid":"t","airplay":""}}})");
}

TEST(ScreenChannelTest, ChannelKindNeedsExactlyOneCase)
{
    struct Row
    {
        const char* kind;
        std::optional<Channel::Kind::Case> read; // none: fails
    };
    using Case = Channel::Kind::Case;
    // A dashboard accepts an empty object or a null "_0" and then has no setup, but a partial
    // setup fails; photos needs its payload, pictures and off need an object, and unknown extra
    // keys are ignored both inside a case and beside it.
    const Row rows[] = {
        { R"({"dashboard":{}})", Case::dashboard },
        { R"({"dashboard":{"_0":null}})", Case::dashboard },
        { R"({"dashboard":"x"})", std::nullopt },
        { R"({"dashboard":{"_0":{"cards":[]}}})", std::nullopt },
        { R"({"photos":{}})", std::nullopt },
        { R"({"photos":{"_0":{"kind":"album","ref":"A1","name":"Summer"}}})", Case::photos },
        { R"({"pictures":null})", std::nullopt },
        { R"({"off":3})", std::nullopt },
        { R"({"pictures":{"a":1}})", Case::pictures },
        { R"({"off":{},"note":"x"})", Case::off },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const auto error = decodeError<Channel::Kind>(row.kind);
        ASSERT_EQ(error.has_value(), !row.read.has_value());
        if (row.read) {
            EXPECT_EQ(decode<Channel::Kind>(row.kind).kindCase(), *row.read);
        }
    }
    // An empty object, two known cases, or a wrongly cased name each count as other than one key
    // and fail with the same message.
    for (const char* bad : { "{}", R"({"off":{},"pictures":{}})", R"({"Off":{}})" }) {
        SCOPED_TRACE(bad);
        const Json document = json(
            (std::string(R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","name":"C","kind":)") + bad + "}").c_str());
        try {
            // Decoding inside an array makes the error path report the index as well as the key,
            // here "[0].kind".
            readJson<std::vector<Channel>>(Json::array({ document }));
            FAIL() << "decoded";
        } catch (const JsonError& error) {
            EXPECT_EQ(error.description(), QStringLiteral("Invalid number of keys found, expected one."));
            EXPECT_EQ(error.path(), "[0].kind");
        }
    }
    // A dashboard read from an empty object carries no setup.
    EXPECT_FALSE(decode<Channel::Kind>(R"({"dashboard":{}})").dashboardSetup());
}

TEST(ScreenChannelTest, ChannelsRoundTrip)
{
    Channel::Dashboard setup;
    setup.cards = { CardKind::today, CardKind::news };
    setup.layout = DashLayout::allInOne;
    setup.glanceCount = 4;
    setup.glanceStyles = std::map<QString, GlanceStyle> { { QStringLiteral("glance2"), GlanceStyle::wall } };
    setup.deck = std::vector<DeckCard> { DeckCard::fromStarter(DeckCard::Starter::web) };

    // One channel per kind case, with color and lookID set on some and absent on others.
    const std::vector<Channel> channels {
        { Uuid::random(), QStringLiteral("Dashboard"), Channel::Kind::dashboard(), std::nullopt, std::nullopt },
        { Uuid::random(), QStringLiteral("Own"), Channel::Kind::dashboard(setup), TessiroColor::mint, Uuid::random() },
        { Uuid::random(), QStringLiteral("Summer"),
            Channel::Kind::photos(
                PhotoSource { PhotoSource::Kind::album, QStringLiteral("A1"), QStringLiteral("Summer") }),
            TessiroColor::coral, std::nullopt },
        { Uuid::random(), QStringLiteral("Art"), Channel::Kind::pictures(), std::nullopt, std::nullopt },
        { Uuid::random(), QStringLiteral("Off"), Channel::Kind::off(), std::nullopt, std::nullopt },
    };
    EXPECT_EQ(roundTrip(channels), channels);
    const Json plain = writeJson(channels[0]);
    // Absent optionals are omitted from the object, and cases without a payload are written as an
    // empty object.
    EXPECT_FALSE(plain.contains("color"));
    EXPECT_FALSE(plain.contains("lookID"));
    EXPECT_EQ(plain["kind"].dump(), R"({"dashboard":{}})");
    EXPECT_EQ(writeJson(channels[3])["kind"].dump(), R"({"pictures":{}})");
    const Json own = writeJson(channels[1]);
    // A setup with no face is written without a face key.
    EXPECT_FALSE(own["kind"]["dashboard"]["_0"].contains("face"));
    EXPECT_EQ(own["color"], "mint");

    // An unknown colour name fails, as does a channel with no name.
    EXPECT_TRUE(decodeError<Channel>(
        R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","name":"C","kind":{"off":{}},"color":"crimson"})")
                    .has_value());
    EXPECT_TRUE(decodeError<Channel>(R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","kind":{"off":{}}})").has_value());
}

TEST(ScreenChannelTest, SlotDaysAreASet)
{
    const char* a = R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","days":[2,2,3],"minute":420,)"
                    R"("channel":"1E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6"})";
    const char* b = R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","days":[3,2],"minute":420,)"
                    R"("channel":"1E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6"})";
    // Repeated days collapse and order is ignored, so [2,2,3] and [3,2] read as the same set.
    EXPECT_EQ(decode<Slot>(a).days, (std::set<int> { 2, 3 }));
    EXPECT_EQ(decode<Slot>(a), decode<Slot>(b));
    EXPECT_EQ(roundTrip(decode<Slot>(a)), decode<Slot>(a));
    // A slot without its channel key fails.
    EXPECT_TRUE(decodeError<Slot>(R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","days":[1],"minute":0})"));
    EXPECT_EQ(Slot::weekdays(), (std::set<int> { 2, 3, 4, 5, 6 }));
    // Days are numbered so that 1 and 7 are the weekend and 2 to 6 the weekdays.
    EXPECT_EQ(Slot::weekends(), (std::set<int> { 1, 7 }));
    EXPECT_EQ(Slot::everyDay().size(), 7u);

    // A screen missing any key fails; slot order matters for equality.
    EXPECT_TRUE(decodeError<Screen>(R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","name":"Den",)"
                                    R"("kind":{},"enabled":true,"schedule":[]})"));
    Screen screen;
    screen.schedule = { decode<Slot>(a), Slot { Uuid::random(), { 1 }, 0, Uuid::random() } };
    Screen swapped = screen;
    std::swap(swapped.schedule[0], swapped.schedule[1]);
    // The schedule is an ordered list, so swapping two slots makes the screens unequal.
    EXPECT_NE(screen, swapped);
    EXPECT_EQ(roundTrip(screen), screen);
}

TEST(ScreenChannelTest, ScreenStateLetsEveryKeyBeMissing)
{
    // Every key may be absent or null, and a default state writes as an empty object.
    EXPECT_EQ(decode<ScreenState>("{}"), ScreenState());
    EXPECT_EQ(decode<ScreenState>(R"({"channelID":null,"lastAttempt":null,"lastError":null})"), ScreenState());
    EXPECT_EQ(compact(ScreenState()), "{}");

    ScreenState state;
    state.channelID = Uuid::random();
    // The fractional seconds are dropped when writing, so appliedAt comes back a quarter second
    // earlier.
    state.appliedAt = Moment::fromUnix(1740814200.75);
    state.lastAttempt = Moment::fromUnix(1740814200);
    state.lastSuccess = state.lastAttempt;
    state.lastSummary = QStringLiteral("Den: 3 cards");
    state.todoSignature = QStringLiteral("abc");
    const Json written = writeJson(state);
    EXPECT_EQ(written["appliedAt"], "2025-03-01T07:30:00Z");
    // An unset lastError is omitted from the written object.
    EXPECT_FALSE(written.contains("lastError"));
    const ScreenState back = roundTrip(state);
    EXPECT_EQ(back.appliedAt, Moment::fromUnix(1740814200)); // the fraction is not kept
    EXPECT_EQ(back.lastAttempt, state.lastAttempt);
    EXPECT_EQ(back.channelID, state.channelID);
    EXPECT_EQ(back.lastSummary, state.lastSummary);

    // Wrong types fail rather than reading as absent: a number or free text for a time, a non-UUID
    // id, a boolean for an error text.
    for (const char* bad : { R"({"lastAttempt":12})", R"({"lastAttempt":"yesterday"})", R"({"channelID":"x"})",
             R"({"lastError":false})" }) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(decodeError<ScreenState>(bad).has_value());
    }
}

TEST(ScreenChannelTest, LookupsAndTexts)
{
    struct Row
    {
        PhotoSource source;
        const char* key;
    };
    using K = PhotoSource::Kind;
    for (const Row& row : { Row { { K::favorites, std::nullopt, QStringLiteral("Favourites") }, "favorites" },
             Row { { K::album, QStringLiteral("A1"), QStringLiteral("Summer") }, "album:A1" },
             Row { { K::random, QStringLiteral("x"), QStringLiteral("All") }, "random:x" } }) {
        // keyText is the kind alone when there is no ref, otherwise the kind, a colon and the ref;
        // the name plays no part.
        EXPECT_EQ(row.source.keyText(), QString::fromLatin1(row.key));
    }
}
