/*
 * Tests option handling through CliHarness. "configure" stores the parsed options and prints the
 * settings report; other commands apply the same options to one run only; any rejected value
 * leaves the stored document exactly as it was. The fixture stores a household with one Frame
 * screen and runs "settings" once, so later runs are compared with an up-to-date document. The
 * other tests trace how host, appletv choice, deck, own looks, subscriptions and city search reach
 * the stored settings. City search goes through the replaceable CliEnvironment::lookUpCity, either
 * faked from a list or backed by a loopback geocoding server.
 */
#include "TessiroKorvel/cli/Configure.h"
#include "TessiroKorvel/cli/tests/CliHarness.h"
#include "TessiroKorvel/sources/testing/TestHttpServer.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

QStringList line(std::initializer_list<QString> list)
{
    return QStringList(list);
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// A place search that answers from a list, or fails.
CliEnvironment::PlaceLookUp fakePlaces(std::vector<WeatherPlace> places, QString failure = QString())
{
    // The list and the failure text are copied into the lambda. A failure text wins over the list;
    // an empty list reports that nothing matches the typed name; otherwise the first place is
    // chosen and its label is printed.
    return [places, failure](QString typed, SourceCommands::Print print) -> QCoro::Task<SourceCommands::CityChoice> {
        SourceCommands::CityChoice choice;
        if (!failure.isEmpty())
            choice.problem = QStringLiteral("geocoding failed: ") + failure;
        else if (places.empty())
            choice.problem = QStringLiteral("no place matches ") + typed;
        else {
            // Only the first place is used, as when a search returns several.
            choice.place = places.front();
            print(QStringLiteral("weather place: ") + places.front().label());
        }
        co_return choice;
    };
}

class ConfigureTest : public ::testing::Test
{
protected:
    ConfigureTest()
    {
        Household house;
        // One Frame screen, so the host and frame tests have a screen to change.
        house.addFrame(QStringLiteral("Kitchen"), QStringLiteral("192.0.2.7"));
        cli.store(house.settings);
        // A first run brings the stored document up to date; later ones are compared with it.
        EXPECT_EQ(cli.run(line({ "settings" })), 0);
        // Taken after the first run, so a run that changes nothing leaves this value exactly
        // equal.
        before = cli.storedDocument();
    }

    CliHarness cli;
    QVariant before;
};

} // namespace

TEST_F(ConfigureTest, ConfigureStoresTheOptionsAndPrintsTheReport)
{
    // Two options in one run, both stored, then the report printed.
    ASSERT_EQ(cli.run(line({ "configure", "--theme", "night", "--paper", "sage" })), 0);
    EXPECT_TRUE(cli.console.lines.value(0).contains(QStringLiteral("\"theme\": \"night\"")));
    const DashSettings stored = cli.stored();
    EXPECT_EQ(stored.theme, CardTheme::night);
    EXPECT_EQ(stored.look.paper, Paper::sage);
    // Options not named keep their stored values: evening stays unset and ink stays coral.
    EXPECT_EQ(stored.look.evening, std::nullopt);
    EXPECT_EQ(stored.look.ink, Ink::coral);

    // The next run sees it too.
    ASSERT_EQ(cli.run(line({ "settings" })), 0);
    // A new run reads the stored document, so the change outlasts the run that made it.
    EXPECT_TRUE(cli.console.lines.value(0).contains(QStringLiteral("\"theme\": \"night\"")));
}

TEST_F(ConfigureTest, OtherCommandsUseTheOptionsForTheRunOnly)
{
    // Both options show in the report, but the stored document is unchanged, so "settings" applies
    // them only to this run.
    ASSERT_EQ(cli.run(line({ "settings", "--theme", "night", "--style", "photo" })), 0);
    EXPECT_TRUE(cli.console.lines.value(0).contains(QStringLiteral("\"theme\": \"night\"")));
    EXPECT_TRUE(cli.console.lines.value(0).contains(QStringLiteral("\"glanceStyle\": \"photo\"")));
    EXPECT_EQ(cli.storedDocument(), before);
}

// Every grammar's refusal: one "error: " line, status 2, and the settings exactly as they were,
// also when an option before it in the run was good.
TEST_F(ConfigureTest, ARejectedValueChangesNothing)
{
    struct Row
    {
        QString option;
        QString value;
        QString message;
    };
    // Each rejection shows a grammar rule. Exact case and no trailing space ("night ", "Cream");
    // empty values are refused for theme, cards and deck; web minutes must be a positive number
    // that fits (0, negative and 20 digits fail); face indexes 0 and 13 are out of range; a
    // countdown needs a title and a real zero-padded date; a web card needs an http(s) address.
    // Each message echoes the bad part as typed: "--people" quotes the part after the comma with
    // its spaces.
    const std::vector<Row> rows {
        { "--cards", "sun,moon", "unknown cards sun,moon" },
        { "--cards", "", "unknown cards " },
        { "--layout", "Separate", "unknown layout Separate (separate or allinone)" },
        { "--styles", "photo,Frosted", "unknown style Frosted" },
        { "--countdown", "Trip=soon", "countdown is Title=YYYY-MM-DD" },
        { "--countdown", "=2026-05-01", "countdown is Title=YYYY-MM-DD" },
        { "--countdown", "Trip=2026-02-30", "countdown is Title=YYYY-MM-DD" },
        { "--countdown", "Trip=2026-5-1", "countdown is Title=YYYY-MM-DD" },
        { "--people", "Ann=#FFF", "a color is #RRGGBB: Ann=#FFF" },
        { "--people", "Bo, Ann = #12345G ", "a color is #RRGGBB:  Ann = #12345G " },
        { "--style", "Frosted", "style is frosted, full, grid or wall" },
        { "--web", "no address", "web is NAME=URL[=MINUTES];\u2026" },
        { "--web", "Page=ftp://example.com/", "not a web address: ftp://example.com/" },
        { "--web", "Page=https://example.com/=0", "web is NAME=URL[=MINUTES];\u2026" },
        { "--web", "Page=https://example.com/=-15", "web is NAME=URL[=MINUTES];\u2026" },
        { "--web", "Page=https://example.com/=99999999999999999999", "web is NAME=URL[=MINUTES];\u2026" },
        { "--refresh", "0", "refresh is a number of minutes, at least 1" },
        { "--refresh", "-30", "refresh is a number of minutes, at least 1" },
        { "--refresh", "99999999999", "refresh is a number of minutes, at least 1" },
        { "--privacy", "private", "privacy is titles, times or busy" },
        { "--theme", "night ", "theme is paper, night or auto" },
        { "--theme", "", "theme is paper, night or auto" },
        { "--paper", "Cream", "unknown paper Cream" },
        { "--after-dark", "black", "unknown paper black" },
        { "--ink", "red\nblue", "unknown ink red\nblue" },
        { "--type", "serif", "unknown type serif" },
        { "--size", "huge", "size is cozy, regular or big" },
        { "--finish", "gloss", "finish is none, grain or mat" },
        { "--face", "weather|comingUp|countdown",
            "face is CORNER|SLOT,SLOT|LEFT|RIGHT, e.g. weather|comingUp,todo|countdown|updated" },
        { "--face", "moon|comingUp|countdown|updated",
            "face is CORNER|SLOT,SLOT|LEFT|RIGHT, e.g. weather|comingUp,todo|countdown|updated" },
        { "--faces", "13=weather|comingUp|countdown|updated", "faces is N=CORNER|SLOT,SLOT|LEFT|RIGHT;\u2026" },
        { "--faces", "0=weather|comingUp|countdown|updated", "faces is N=CORNER|SLOT,SLOT|LEFT|RIGHT;\u2026" },
        { "--faces", "2", "faces is N=CORNER|SLOT,SLOT|LEFT|RIGHT;\u2026" },
        { "--own", "glance2", "own is KIND:PAPER[:INK[:TYPE]]" },
        { "--own", "poster:night", "own is KIND:PAPER[:INK[:TYPE]]" },
        { "--images", "tiled", "images is plain, behind or alongside" },
        { "--immich", "ftp://photos.example", "not a server address: ftp://photos.example" },
        { "--immich", "   ", "not a server address:    " },
        { "--immich-from", "all,albm:123",
            "unknown --immich-from part albm:123 (all, favorites, album:ID, person:ID, photo:ID)" },
        { "--immich-from",
            "album:", "unknown --immich-from part album: (all, favorites, album:ID, person:ID, photo:ID)" },
        { "--deck", ";;", "deck needs at least one card" },
        { "--deck", "", "deck needs at least one card" },
        { "--deck", "glass:today",
            "deck is STYLE:WIDGET,WIDGET;\u2026 (styles: paper, photo, full, alongside, frosted, grid, wall, picture, "
            "web; web:URL for a web page)" },
        { "--deck", "web", "a web page card needs its address: web:https://\u2026" },
        { "--deck", "frosted:today;web:example.com", "a web page card needs its address: web:https://\u2026" },
        { "--appletv-pace", "2", "appletv-pace is tv, auto, 1, 5, 10 or 30" },
        { "--theme", "\xEF\xBF\xBD", "theme is paper, night or auto" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.option + QLatin1Char(' ') + row.value).toStdString());
        // A valid "--layout allinone" comes first, so each row also shows that an earlier good
        // option in the same run is not stored.
        EXPECT_EQ(cli.run(line({ "configure", "--layout", "allinone", row.option, row.value })), 2);
        // Exactly one line, and it carries the prefix "error: ".
        EXPECT_EQ(cli.console.lines, QStringList { QStringLiteral("error: ") + row.message });
        EXPECT_EQ(cli.storedDocument(), before);
    }
}

TEST_F(ConfigureTest, NumbersThatDoNotReadAreLeftAlone)
{
    // Numbers that do not read are ignored rather than refused: "ten", " 4" with its leading space
    // and "lots" leave the fixture's 30, 3 and 0.62 in place, and the status is still 0. A number
    // that reads but breaks a bound, such as refresh 0, is refused (see the table above).
    ASSERT_EQ(cli.run(line({ "configure", "--refresh", "ten", "--pictures", " 4", "--veil", "lots" })), 0);
    const DashSettings stored = cli.stored();
    EXPECT_EQ(stored.refreshMinutes, 30);
    EXPECT_EQ(stored.glanceCount, 3);
    EXPECT_DOUBLE_EQ(stored.glanceVeil, 0.62);
    // "+15" reads as 15. A veil of 2 is stored as 0.9, so larger values are capped there.
    ASSERT_EQ(cli.run(line({ "configure", "--refresh", "+15", "--pictures", "5", "--veil", "2" })), 0);
    EXPECT_EQ(cli.stored().refreshMinutes, 15);
    EXPECT_EQ(cli.stored().glanceCount, 5);
    EXPECT_DOUBLE_EQ(cli.stored().glanceVeil, 0.9);
}

TEST_F(ConfigureTest, HostGoesToTheFirstFrameScreen)
{
    // With a Frame screen present, the host replaces that screen's host, keeps its name and leaves
    // tvHost empty.
    ASSERT_EQ(cli.run(line({ "configure", "--host", "192.0.2.9" })), 0);
    const DashSettings stored = cli.stored();
    ASSERT_EQ(stored.frameScreens().size(), 1u);
    EXPECT_EQ(stored.frameScreens().front().kind.frameRef()->host, QStringLiteral("192.0.2.9"));
    EXPECT_EQ(stored.frameScreens().front().name, QStringLiteral("Kitchen"));
    EXPECT_TRUE(stored.tvHost.isEmpty());
}

TEST(ConfigureFreshTest, HostOnFreshSettingsMakesAFrameScreen)
{
    CliHarness cli;
    // Fresh defaults have no Frame screen.
    cli.store(DashSettings::defaults());
    // Here the host also goes to tvHost and creates a screen named "The Frame", whose default
    // channel is "Dashboard".
    ASSERT_EQ(cli.run(line({ "configure", "--host", "192.0.2.5" })), 0);
    const DashSettings stored = cli.stored();
    EXPECT_EQ(stored.tvHost, QStringLiteral("192.0.2.5"));
    ASSERT_EQ(stored.frameScreens().size(), 1u);
    EXPECT_EQ(stored.frameScreens().front().name, QStringLiteral("The Frame"));
    EXPECT_EQ(stored.frameScreens().front().kind.frameRef()->host, QStringLiteral("192.0.2.5"));
    const std::optional<Channel> everyday = stored.channelWithID(stored.frameScreens().front().defaultChannel);
    ASSERT_TRUE(everyday);
    EXPECT_EQ(everyday->name, QStringLiteral("Dashboard"));
}

TEST_F(ConfigureTest, AppleTVChoiceAddsOrSwitchesScreens)
{
    // The first name creates an enabled screen that carries the given id.
    ASSERT_EQ(cli.run(line({ "configure", "--appletv", "Den", "--appletv-id", "tv-9" })), 0);
    std::vector<Screen> appleTVs = cli.stored().appleTVScreens();
    ASSERT_EQ(appleTVs.size(), 1u);
    EXPECT_EQ(appleTVs[0].name, QStringLiteral("Den"));
    EXPECT_TRUE(appleTVs[0].enabled);
    EXPECT_EQ(appleTVs[0].kind.appleTVRef()->tvid, QStringLiteral("tv-9"));

    // A second name adds another screen, enabled, and disables the first, so one screen stays on.
    ASSERT_EQ(cli.run(line({ "configure", "--appletv", "Lounge" })), 0);
    appleTVs = cli.stored().appleTVScreens();
    ASSERT_EQ(appleTVs.size(), 2u);
    EXPECT_FALSE(appleTVs[0].enabled);
    EXPECT_TRUE(appleTVs[1].enabled);

    // "off" disables every appletv screen. "--frame no" changes nothing, while "--frame off"
    // disables the Frame screen and clears sendToFrame.
    ASSERT_EQ(cli.run(line({ "configure", "--appletv", "off", "--frame", "no" })), 0);
    const DashSettings stored = cli.stored();
    EXPECT_EQ(stored.appleTVScreens().size(), 2u);
    for (const Screen& screen : stored.appleTVScreens())
        EXPECT_FALSE(screen.enabled);
    EXPECT_TRUE(stored.frameScreens().front().enabled); // only "off" switches the Frames off
    ASSERT_EQ(cli.run(line({ "configure", "--frame", "off" })), 0);
    EXPECT_FALSE(cli.stored().frameScreens().front().enabled);
    EXPECT_FALSE(cli.stored().sendToFrame);
}

TEST_F(ConfigureTest, TheDeckComesFromDeckThenLegacyOptionsThenWeb)
{
    // With both --web and --deck in one run, the deck holds only the --deck cards. "monthNext"
    // becomes the month slot with monthOffset 1. A web card is named after its host and refreshes
    // every 30 minutes by default.
    ASSERT_EQ(cli.run(line({ "configure", "--web", "News=https://news.example/", "--deck",
                  "frosted:today,monthNext;web:https://example.com/page" })),
        0);
    std::vector<DeckCard> deck = cli.stored().deck;
    ASSERT_EQ(deck.size(), 2u);
    EXPECT_EQ(deck[0].style, GlanceStyle::frosted);
    EXPECT_EQ(deck[0].face.slotList, (std::vector<Complication> { Complication::today, Complication::month }));
    EXPECT_EQ(deck[0].options.monthOffset, 1);
    ASSERT_TRUE(deck[1].web);
    EXPECT_EQ(deck[1].web->name, QStringLiteral("example.com"));
    EXPECT_EQ(deck[1].web->refreshMinutes, 30);
    const QUuid pageCard = deck[1].id;

    // Web pages go after the other cards, and a page named again keeps its card.
    ASSERT_EQ(cli.run(line({ "configure", "--web", "Page=https://example.com/page=15" })), 0);
    deck = cli.stored().deck;
    ASSERT_EQ(deck.size(), 2u);
    EXPECT_EQ(deck[1].id, pageCard);
    EXPECT_EQ(deck[1].web->name, QStringLiteral("Page"));
    EXPECT_EQ(deck[1].web->refreshMinutes, 15);

    // A legacy option rebuilds the deck and drops the web cards.
    ASSERT_EQ(cli.run(line({ "configure", "--web", "Page=https://example.com/", "--cards", "today,week" })), 0);
    for (const DeckCard& card : cli.stored().deck)
        EXPECT_NE(card.style, GlanceStyle::web);
}

TEST_F(ConfigureTest, OwnLooksReachTheDeckCardsOfTheirNumber)
{
    // In the allinone layout, 3 pictures make 3 deck cards. The look given to glance2 lands on the
    // second card only, and setupForKind reports the same look.
    ASSERT_EQ(
        cli.run(line({ "configure", "--layout", "allinone", "--pictures", "3", "--own", "glance2:night:teal" })), 0);
    const DashSettings stored = cli.stored();
    ASSERT_EQ(stored.deck.size(), 3u);
    ASSERT_TRUE(stored.deck[1].look);
    EXPECT_EQ(stored.deck[1].look->paper, Paper::night);
    EXPECT_EQ(stored.deck[1].look->ink, Ink::teal);
    EXPECT_FALSE(stored.deck[0].look);
    EXPECT_EQ(stored.setupForKind(CardKind::glance2).look, stored.deck[1].look);
}

TEST_F(ConfigureTest, SubscriptionsAreAppendedEveryRun)
{
    // Two identical runs add two subscriptions with the same URL but different ids, so nothing is
    // de-duplicated. --ics-name names the new one.
    for (int run = 0; run < 2; ++run)
        ASSERT_EQ(cli.run(line({ "configure", "--ics", "webcal://example.com/cal.ics", "--ics-name", "School" })), 0);
    const std::vector<ICSSubscription> subscriptions = cli.stored().subscriptions;
    ASSERT_EQ(subscriptions.size(), 2u);
    EXPECT_EQ(subscriptions[0].url, subscriptions[1].url);
    EXPECT_NE(subscriptions[0].id, subscriptions[1].id);
    EXPECT_EQ(subscriptions[1].name, QStringLiteral("School"));
}

TEST_F(ConfigureTest, CityTakesTheFirstPlaceFound)
{
    // Two places share a name. The search takes the first, so Colorado is stored.
    cli.environment.lookUpCity = fakePlaces({ WeatherPlace { text("Denver"), text("Colorado"), 39.7, -104.9 },
        WeatherPlace { text("Denver"), text("Iowa"), 42.6, -92.3 } });
    ASSERT_EQ(cli.run(line({ "configure", "--city", "Denver" })), 0);
    EXPECT_EQ(cli.console.lines.value(0), QStringLiteral("weather place: Denver, Colorado"));
    ASSERT_TRUE(cli.stored().place);
    EXPECT_EQ(cli.stored().place->detail, QStringLiteral("Colorado"));
}

TEST_F(ConfigureTest, AFailedPlaceSearchSavesNothing)
{
    // Covers both failure texts: an empty result and a failed request. Each returns 2 with exactly
    // one line, and the valid "--theme night" earlier on the line is not stored either.
    for (const auto& [lookUp, message] :
        { std::pair(fakePlaces({}), QStringLiteral("error: no place matches Atlantis")),
            std::pair(fakePlaces({}, text("the server took too long to answer")),
                QStringLiteral("error: geocoding failed: the server took too long to answer")) }) {
        cli.environment.lookUpCity = lookUp;
        EXPECT_EQ(cli.run(line({ "configure", "--theme", "night", "--city", "Atlantis" })), 2);
        EXPECT_EQ(cli.console.lines, QStringList { message });
        EXPECT_EQ(cli.storedDocument(), before);
    }
}

// The real place search, against a loopback geocoding server.
TEST_F(ConfigureTest, CityIsLookedUpWithThePlaceSearch)
{
    TestHttpServer server;
    // The server answers the search path with one result. Both geocoder addresses point at it.
    server.serve(QStringLiteral("/v1/search"), 200,
        R"({"results":[{"name":"Lisbon","latitude":38.72,"longitude":-9.0,"country_code":"PT","country":"Portugal"}]})",
        "application/json");
    auto sources = std::make_shared<Sources>(cli.app.clock, LocalCalendar(text("UTC"), text("en_GB")),
        Sources::Services { server.url(), Geocoder::Services { server.url(), server.url(), text("en") } },
        HttpClient::Options { 4, 10, [] { return false; } }, [](QObject*) { return nullptr; });
    // placeSearch is built over these sources, and the printed label includes the coordinates.
    cli.environment.lookUpCity = CLI::placeSearch(sources, LocalCalendar(text("UTC"), text("en_GB")));
    ASSERT_EQ(cli.run(line({ "configure", "--city", "Lisbon" })), 0);
    EXPECT_EQ(cli.console.lines.value(0), QStringLiteral("weather place: Lisbon, Portugal (38.72, -9.0)"));
    ASSERT_TRUE(cli.stored().place);
    EXPECT_DOUBLE_EQ(cli.stored().place->latitude, 38.72);
}
