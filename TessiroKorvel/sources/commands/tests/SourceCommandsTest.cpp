/*
 * Drives the command-line source commands against a local HTTP server that plays the forecast,
 * geocoding and feed services, with a fixed present and a manual clock. The fixture builds one
 * Sources object whose service addresses all point at that server, and a SourceCommands whose
 * printer appends each line to printed. Each test then checks the exact lines printed, the exit
 * code returned through runTask and which requests the server saw. Table-driven tests clear
 * printed before every row because the rows share one fixture.
 */
#include "TessiroKorvel/sources/commands/SourceCommands.h"
#include "TessiroKorvel/sources/testing/TestHttpServer.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

// These printers sit in Qt's namespace so that GoogleTest finds them by argument-dependent lookup,
// and failure messages show the text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
// Joins the lines with " | " so that a whole list fits on one line of a failure message.
inline void PrintTo(const QStringList& lines, std::ostream* os)
{
    *os << '[' << lines.join(QStringLiteral(" | ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// Holds one forecast with three daily entries. The weather test expects the current temperature of
// 71.6 rounded to 72, weather code 2 read as "Partly cloudy" and the three entries counted as "3
// days".
const char* const forecast = R"({"utc_offset_seconds":-21600,
  "current":{"temperature_2m":71.6,"apparent_temperature":70.0,"weather_code":2,"is_day":1,"wind_speed_10m":5.0},
  "daily":{"time":["2024-05-01","2024-05-02","2024-05-03"],"weather_code":[2,3,61],
           "temperature_2m_max":[74.0,70.0,60.0],"temperature_2m_min":[50.0,48.0,45.0]}})";

// Two places share the name. lookUpCity keeps the first one, in Colorado, with these exact
// coordinates rather than the ones used in withPlace.
const char* const denverResults = R"({"results":[
  {"name":"Denver","latitude":39.73915,"longitude":-104.9847,"country_code":"US","country":"United States",
   "admin1":"Colorado"},
  {"name":"Denver","latitude":42.67137,"longitude":-92.3374,"country_code":"US","country":"United States",
   "admin1":"Iowa"}]})";

// This result has no admin1, so the printed place falls back to the country name. Its whole-number
// coordinates are written by coordinateText as 0.0 and 52.0.
const char* const equatorResults = R"({"results":[
  {"name":"Nowhere","latitude":0,"longitude":52,"country_code":"XX","country":"Ocean"}]})";

// 2024-05-01 12:00 UTC: the present of every test here.
const Moment present = Moment::fromUnix(1714564800);

// Builds an RSS 2.0 document with one item per title. dates may be shorter than titles:
// dates.value(i) gives an empty string past its end, so such an item gets no pubDate, as with
// "Undated" below. Titles are inserted without XML escaping, so they must not hold markup
// characters.
QByteArray rss(const QStringList& titles, const QStringList& dates)
{
    QByteArray document = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed</title>";
    for (qsizetype i = 0; i < titles.size(); ++i) {
        document += "<item><title>" + titles[i].toUtf8() + "</title>";
        if (!dates.value(i).isEmpty())
            document += "<pubDate>" + dates[i].toUtf8() + "</pubDate>";
        document += "</item>";
    }
    return document + "</channel></rss>";
}

// Members are built in declaration order, so server exists before sources reads its url, and
// printed exists before commands captures this.
class SourceCommandsTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    TestHttpServer server;
    // Every service address, the forecast one and both geocoder ones, is the same test server, and
    // requests are told apart only by path.
    std::shared_ptr<Sources> sources
        = std::make_shared<Sources>(clock, LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_US")),
            Sources::Services { server.url(), Geocoder::Services { server.url(), server.url(), QStringLiteral("en") } },
            HttpClient::Options { 4, 10, [] { return false; } }, [](QObject*) { return nullptr; });
    QStringList printed;
    SourceCommands commands { sources, LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_US")),
        [this](const QString& line) { printed << line; }, [] { return present; } };

    // Gives a chosen place in Fahrenheit. The weather test checks that this unit reaches the
    // request as temperature_unit=fahrenheit.
    DashSettings withPlace() const
    {
        DashSettings settings;
        settings.setPlace(WeatherPlace { QStringLiteral("Denver"), QStringLiteral("Colorado"), 39.7392, -104.9903 });
        settings.tempUnit = TempUnit::fahrenheit;
        return settings;
    }
    // Gives the full address of a path on the test server, in the form a user would type it.
    QString feedAddress(const QString& path) const { return server.url(path).toString(); }
};

} // namespace

TEST_F(SourceCommandsTest, WeatherPrintsThePlacesReportFromTheForecastService)
{
    server.serve(QStringLiteral("/v1/forecast"), 200, forecast, "application/json");
    EXPECT_EQ(runTask(commands.weather(withPlace())), 0);
    EXPECT_EQ(printed, QStringList { QStringLiteral("open-meteo: Denver, Colorado 72\u00B0 Partly cloudy, 3 days") });
    // back() is the forecast request, the last one the server received.
    EXPECT_EQ(server.requests().back().query().queryItemValue(QStringLiteral("temperature_unit")),
        QStringLiteral("fahrenheit"));
}

TEST_F(SourceCommandsTest, WeatherPrintsAFailureInTwoLinesAndStillSucceeds)
{
    struct Row
    {
        const char* name;
        HttpHandler answer;
        QStringList lines;
    };
    // Each row makes the forecast route fail in a different way. The command prints a one-line
    // message and an indented error name, yet still returns 0.
    const std::vector<Row> rows {
        { "503", [](const HttpExchange& e) { e.answer(503, "busy"); },
            { QStringLiteral("open-meteo error: weather service: HTTP 503"),
                QStringLiteral("  WeatherService.Failure bad") } },
        { "HTML at 200", [](const HttpExchange& e) { e.answer(200, "<html></html>", "text/html"); },
            { QStringLiteral("open-meteo error: the weather service's answer couldn't be read"),
                QStringLiteral("  HttpError unexpectedContent") } },
        { "dropped", [](const HttpExchange& e) { e.drop(); },
            { QStringLiteral("open-meteo error: the connection dropped"),
                QStringLiteral("  HttpError connectionLost") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // printed is cleared for each row because the fixture persists across the loop.
        printed.clear();
        server.route(QStringLiteral("/v1/forecast"), row.answer);
        EXPECT_EQ(runTask(commands.weather(withPlace())), 0);
        EXPECT_EQ(printed, row.lines);
    }
}

TEST_F(SourceCommandsTest, WeatherWithoutAPlaceAsksNothing)
{
    // Without a place the command returns 1 before any request is made.
    EXPECT_EQ(runTask(commands.weather(DashSettings())), 1);
    EXPECT_EQ(printed, QStringList { QStringLiteral("no place chosen") });
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SourceCommandsTest, NewsListsTheHeadlinesOfTheAddressesGiven)
{
    server.serve(QStringLiteral("/world"), 200,
        rss({ QStringLiteral("Bridge reopens"), QStringLiteral("Old story"), QStringLiteral("Undated") },
            { QStringLiteral("Wed, 01 May 2024 11:15:00 GMT"), QStringLiteral("Mon, 29 Apr 2024 08:00:00 GMT") }));
    server.serve(QStringLiteral("/local"), 200,
        rss({ QStringLiteral("Fair opens"), QStringLiteral("BRIDGE  reopens!") },
            { QStringLiteral("Wed, 01 May 2024 11:59:40 GMT"), QStringLiteral("Wed, 01 May 2024 09:00:00 GMT") }));
    DashSettings settings;
    // Addresses passed to news replace the configured feeds, so /unused is never requested.
    settings.newsFeeds = { SourceCommands::feedForAddress(feedAddress(QStringLiteral("/unused"))) };

    // Rounds alternate between the feeds in the order given. First comes the world feed's newest
    // item, 45 minutes before the present, then the local one, 20 seconds old and shown as "just
    // now". The second local item is the same story despite its case, spacing and exclamation
    // mark, so it is left out. An older item shows its month and day, and 4 counts only the
    // printed headlines.
    EXPECT_EQ(runTask(commands.news(
                  settings, { feedAddress(QStringLiteral("/world")), feedAddress(QStringLiteral("/local")) })),
        0);
    // Newest of each feed in turn, a story once, ages as of now, undated ones with a dash.
    EXPECT_EQ(printed,
        (QStringList {
            QStringLiteral("45 min ago\t127.0.0.1\tBridge reopens"),
            QStringLiteral("just now\t127.0.0.1\tFair opens"),
            QStringLiteral("Apr 29\t127.0.0.1\tOld story"),
            QStringLiteral("-\t127.0.0.1\tUndated"),
            QStringLiteral("4 headline(s) from 2 feed(s)"),
        }));
    EXPECT_EQ(server.requestCount(QStringLiteral("/unused")), 0);
}

TEST_F(SourceCommandsTest, NewsNotesEveryFeedThatFails)
{
    server.serve(QStringLiteral("/gone"), 404, "Not Found");
    server.serve(QStringLiteral("/page"), 200, "<!DOCTYPE html><html></html>", "text/html");
    DashSettings settings;
    NewsFeed gone = SourceCommands::feedForAddress(feedAddress(QStringLiteral("/gone")));
    gone.name = QStringLiteral("World");
    NewsFeed page = SourceCommands::feedForAddress(feedAddress(QStringLiteral("/page")));
    page.name = QStringLiteral("Blog");
    NewsFeed off = SourceCommands::feedForAddress(feedAddress(QStringLiteral("/off")));
    off.enabled = false;
    settings.newsFeeds = { gone, page, off };

    // When every enabled feed fails, news returns 1 and prints one note per failure, naming the
    // feed and the reason.
    EXPECT_EQ(runTask(commands.news(settings, {})), 1);
    // The disabled feed is not read, but counts among the feeds.
    EXPECT_EQ(printed,
        (QStringList {
            QStringLiteral("note: News: World didn't load (the server answered 404)."),
            QStringLiteral("note: News: Blog didn't load (not an RSS or Atom feed)."),
            QStringLiteral("0 headline(s) from 3 feed(s)"),
        }));
    EXPECT_EQ(server.requestCount(QStringLiteral("/off")), 0);
}

TEST_F(SourceCommandsTest, NewsWithoutAnyFeedSaysWhereToAddOne)
{
    // Code 2 marks that no feed is configured at all, as distinct from code 1, where feeds exist
    // but fail.
    EXPECT_EQ(runTask(commands.news(DashSettings(), {})), 2);
    EXPECT_EQ(printed, QStringList { QStringLiteral("no news feeds (Easel \u203A News, or news URL\u2026)") });
}

TEST_F(SourceCommandsTest, NamesAFeedAfterItsAddresssHost)
{
    struct Row
    {
        const char* address;
        const char* name;
    };
    // An address with a scheme is named by its host, lowercased. Text without a scheme, even text
    // that looks like a host and path, is kept whole as the name. The address itself is stored
    // unchanged, and the feed starts enabled.
    for (const Row& row : {
             Row { "https://news.example.org/rss", "news.example.org" },
             Row { "HTTP://Example.ORG/feed", "example.org" },
             Row { "example.org/rss", "example.org/rss" },
             Row { "not an address", "not an address" },
         }) {
        SCOPED_TRACE(row.address);
        const NewsFeed feed = SourceCommands::feedForAddress(QString::fromLatin1(row.address));
        EXPECT_EQ(feed.name, QString::fromLatin1(row.name));
        EXPECT_EQ(feed.url, QString::fromLatin1(row.address));
        EXPECT_TRUE(feed.enabled);
    }
}

TEST_F(SourceCommandsTest, CityTakesTheFirstPlaceFound)
{
    // The fake geocoder answers by the decoded name parameter. Any other name gets a JSON object
    // with no results key, which the command reports as no place of that name.
    server.route(QStringLiteral("/v1/search"), [](const HttpExchange& e) {
        const QString name = e.request().query().queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
        if (name == QStringLiteral("Denver"))
            e.answer(200, denverResults, "application/json");
        else if (name == QStringLiteral("Nowhere"))
            e.answer(200, equatorResults, "application/json");
        else if (name == QStringLiteral("Down"))
            e.answer(500, "Internal Server Error");
        else
            e.answer(200, R"({"generationtime_ms":0.3})", "application/json");
    });
    struct Row
    {
        const char* typed;
        std::optional<WeatherPlace> place;
        const char* problem;
        QStringList printed;
    };
    // "Denver, CO" is looked up as Denver alone, since the route answers only that name. A failed
    // lookup prints nothing and leaves the reason in problem. Text that begins with a comma yields
    // a problem that quotes the typed text as given.
    const std::vector<Row> rows {
        { "Denver, CO", WeatherPlace { QStringLiteral("Denver"), QStringLiteral("Colorado"), 39.73915, -104.9847 }, "",
            { QStringLiteral("weather place: Denver, Colorado (39.73915, -104.9847)") } },
        { "Nowhere", WeatherPlace { QStringLiteral("Nowhere"), QStringLiteral("Ocean"), 0, 52 }, "",
            { QStringLiteral("weather place: Nowhere, Ocean (0.0, 52.0)") } },
        { "Atlantis", std::nullopt, "geocoding failed: no place called \u201CAtlantis\u201D", {} },
        { "Down", std::nullopt, "geocoding failed: weather service: HTTP 500", {} },
        { "  , Denver", std::nullopt, "no place matches   , Denver", {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        printed.clear();
        const SourceCommands::CityChoice choice = runTask(commands.lookUpCity(QString::fromUtf8(row.typed)));
        EXPECT_EQ(choice.place, row.place);
        EXPECT_EQ(choice.problem, QString::fromUtf8(row.problem));
        EXPECT_EQ(printed, row.printed);
    }
}

TEST(CoordinateTextTest, WritesTheShortestExactDecimal)
{
    struct Row
    {
        double degrees;
        const char* text;
    };
    // Integral values keep a ".0". The sum 0.1 + 0.2 keeps all seventeen significant digits needed
    // to read back the same double, and 0.00001 switches to exponent form.
    for (const Row& row : {
             Row { 52, "52.0" },
             Row { -104.9847, "-104.9847" },
             Row { 0.1 + 0.2, "0.30000000000000004" },
             Row { -0.0001, "-0.0001" },
             Row { 0.00001, "1e-05" },
             Row { 0, "0.0" },
         }) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SourceCommands::coordinateText(row.degrees), QString::fromLatin1(row.text));
    }
}
