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
    Sources sources(clock, LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_US")),
        Sources::Services { server.url(), Geocoder::Services { server.url(), server.url(), QStringLiteral("en") } },
        HttpClient::Options { 1, 10, [] { return false; } }, [](QObject*) { return nullptr; });
    server.route(QStringLiteral("/slow-feed"), [](const HttpExchange&) {});
    server.serve(QStringLiteral("/v1/forecast"), 200, forecast, "application/json");

    auto news = watch(sources.news().headlines({ NewsFeed { QUuid::createUuid(), QStringLiteral("Slow"),
                                                   server.url(QStringLiteral("/slow-feed")).toString(), true } },
        12));
    ASSERT_TRUE(runUntil([&] { return server.requestCount(QStringLiteral("/slow-feed")) == 1; }));
    // The forecast waits for the host's one connection...
    auto weather
        = watch(sources.weatherReport(WeatherPlace { QStringLiteral("Here"), QString(), 1, 2 }, TempUnit::celsius));
    drainEvents(20);
    EXPECT_EQ(server.requestCount(QStringLiteral("/v1/forecast")), 0);
    // ...until the feed gives up.
    clock->advance(15s);
    ASSERT_TRUE(runUntil([&] { return news->done && weather->done; }));
    EXPECT_EQ(news->value->notes.size(), 1);
    ASSERT_TRUE(weather->value);
    EXPECT_EQ(weather->value->temperature, 21.0);
    // No report Korvel makes claims the system weather service's mark.
    EXPECT_FALSE(weather->value->fromApple);
}

} // namespace
