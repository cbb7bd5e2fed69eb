/*
 * Checks Sources against a local TestHttpServer that stands in for every service address, with a
 * ManualClock driving time. The first test makes a news feed and a forecast compete for the same
 * host. The feed never answers and holds that host until the clock moves on, and only then is the
 * forecast fetched. The fixture tests check the notes that snapshotWeather and snapshotNews
 * collect for missing settings, failed services and failed feeds, and how many headlines the news
 * snapshot takes.
 */
#include "TessiroKorvel/sources/Sources.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/testing/TestHttpServer.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

const char* const forecast = R"({"utc_offset_seconds":0,
  "current":{"temperature_2m":21.0,"apparent_temperature":20.0,"weather_code":1,"is_day":1,"wind_speed_10m":5.0},
  "daily":{"time":["2024-05-01"],"weather_code":[1],"temperature_2m_max":[22.0],"temperature_2m_min":[11.0]}})";

TEST(SourcesTest, EverySourceSharesOneClientAndItsLimitPerHost)
{
    auto clock = std::make_shared<ManualClock>();
    TestHttpServer server;
    // All services point at the same server, so every request goes to one host; with 1 as the
    // first client option the test expects one request at a time there.
    Sources sources(clock, LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_US")),
        Sources::Services { server.url(), Geocoder::Services { server.url(), server.url(), QStringLiteral("en") } },
        HttpClient::Options { 1, 10, [] { return false; } }, [](QObject*) { return nullptr; });
    // The handler never replies, so the feed's request stays open and keeps the host's only
    // connection busy.
    server.route(QStringLiteral("/slow-feed"), [](const HttpExchange&) {});
    server.serve(QStringLiteral("/v1/forecast"), 200, forecast, "application/json");

    auto news = watch(sources.news().headlines({ NewsFeed { QUuid::createUuid(), QStringLiteral("Slow"),
                                                   server.url(QStringLiteral("/slow-feed")).toString(), true } },
        12));
    // Waiting for the feed's request to reach the server makes sure it holds the connection before
    // the forecast is asked for.
    ASSERT_TRUE(runUntil([&] { return server.requestCount(QStringLiteral("/slow-feed")) == 1; }));
    // The forecast waits for the host's one connection...
    auto weather
        = watch(sources.weatherReport(WeatherPlace { QStringLiteral("Here"), QString(), 1, 2 }, TempUnit::celsius));
    // Twenty rounds of events give the forecast every chance to go out; none should while the feed
    // is open.
    drainEvents(20);
    EXPECT_EQ(server.requestCount(QStringLiteral("/v1/forecast")), 0);
    // ...until the feed gives up.
    clock->advance(15s);
    // Only the manual clock ends the feed's wait; without the advance neither task would finish
    // and runUntil would fail.
    ASSERT_TRUE(runUntil([&] { return news->done && weather->done; }));
    // The feed that gave up yields a single note rather than failing the whole headline request.
    EXPECT_EQ(news->value->notes.size(), 1);
    ASSERT_TRUE(weather->value);
    EXPECT_EQ(weather->value->temperature, 21.0);
    // No report Korvel makes claims the system weather service's mark.
    EXPECT_FALSE(weather->value->fromApple);
}

} // namespace

namespace {

class SnapshotSourcesTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    TestHttpServer server;
    // Built like the first test's Sources but with 4 as the first client option.
    Sources sources { clock, LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_US")),
        Sources::Services { server.url(), Geocoder::Services { server.url(), server.url(), QStringLiteral("en") } },
        HttpClient::Options { 4, 10, [] { return false; } }, [](QObject*) { return nullptr; } };

    NewsFeed feed(const QString& path, bool enabled = true) const
    {
        // The feed's name is the path without its leading slash, so "/gone" is named "gone" in the
        // notes it causes.
        return NewsFeed { QUuid::createUuid(), path.mid(1), server.url(path).toString(), enabled };
    }
};

} // namespace

TEST_F(SnapshotSourcesTest, NotesWhatTheWeatherLacks)
{
    DashSettings settings;
    // Without a place nothing is asked; the note only when the weather card is drawn.
    EXPECT_EQ(runTask(sources.snapshotWeather(settings, true)).notes,
        std::vector<QString> { QStringLiteral("No weather place chosen yet.") });
    EXPECT_TRUE(runTask(sources.snapshotWeather(settings, false)).notes.empty());
    // Neither call above reached the server: without a place no request is made.
    EXPECT_TRUE(server.requests().empty());

    settings.setPlace(WeatherPlace { QStringLiteral("Here"), QString(), 1, 2 });
    server.serve(QStringLiteral("/v1/forecast"), 503, "busy");
    // A 503 answer leaves no report and one note naming the service and the status.
    const Sources::SnapshotWeather failed = runTask(sources.snapshotWeather(settings, false));
    EXPECT_FALSE(failed.report);
    EXPECT_EQ(failed.notes, std::vector<QString> { QStringLiteral("Weather: weather service: HTTP 503") });

    // Serving the path again replaces the 503 answer; the rest of the test relies on that.
    server.serve(QStringLiteral("/v1/forecast"), 200, forecast, "application/json");
    const Sources::SnapshotWeather fetched = runTask(sources.snapshotWeather(settings, true));
    ASSERT_TRUE(fetched.report);
    EXPECT_EQ(fetched.report->placeName, QStringLiteral("Here"));
    EXPECT_TRUE(fetched.notes.empty());
}

TEST_F(SnapshotSourcesTest, TakesAtLeastTwelveHeadlinesAndNotesFailedFeeds)
{
    QByteArray document = "<rss version=\"2.0\"><channel><title>Many</title>";
    for (int i = 0; i < 30; ++i)
        document += "<item><title>Story " + QByteArray::number(i) + "</title></item>";
    server.serve(QStringLiteral("/many"), 200, document + "</channel></rss>");
    server.serve(QStringLiteral("/gone"), 404, "");

    DashSettings settings;
    settings.newsFeeds = { feed(QStringLiteral("/off"), false) };
    EXPECT_EQ(runTask(sources.snapshotNews(settings)).notes,
        std::vector<QString> { QStringLiteral("No news feeds chosen yet (Easel \u203A News).") });
    // A disabled feed is never requested, and with no enabled feed left the snapshot only notes
    // it.
    EXPECT_EQ(server.requestCount(QStringLiteral("/off")), 0);

    settings.newsFeeds = { feed(QStringLiteral("/gone")), feed(QStringLiteral("/many")) };
    struct Row
    {
        int newsCount;
        std::size_t headlines;
    };
    // With newsCount 6 the test still expects 12 headlines, and with 20 it expects 20, all from
    // the one working feed; the 404 feed adds the same note in both rows.
    for (const Row row : { Row { 6, 12 }, Row { 20, 20 } }) {
        SCOPED_TRACE(row.newsCount);
        settings.newsCount = row.newsCount;
        const Sources::SnapshotNews news = runTask(sources.snapshotNews(settings));
        EXPECT_EQ(news.headlines.size(), row.headlines);
        EXPECT_EQ(
            news.notes, std::vector<QString> { QStringLiteral("News: gone didn't load (the server answered 404).") });
    }
}
