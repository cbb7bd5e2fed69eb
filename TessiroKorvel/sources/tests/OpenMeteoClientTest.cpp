/*
 * Tests OpenMeteoClient against a loopback server playing the forecast endpoint. It covers the
 * query the client builds, how makeReport turns a reply into a WeatherReport, how strictly the
 * JSON is read, and the wording for each bad answer. goodReply gives a complete reply that tests
 * edit key by key. report() hands a reply straight to makeReport with Berlin, Celsius and a fixed
 * moment, skipping HTTP. failure() runs a full request and returns the SourceFailure description.
 * The last two tests check dayNoon and WeatherService::Failure wording on their own.
 */
#include "TessiroKorvel/sources/OpenMeteoClient.h"
#include "TessiroKorvel/sources/DayNoon.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/WeatherService.h"
#include "TessiroKorvel/sources/tests/LoopbackTest.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

// The place report() and failure() ask for; AsksForThePlaceInTheChosenUnits uses its own.
const WeatherPlace berlin { QStringLiteral("Berlin"), QStringLiteral("Germany"), 52.52, 13.405 };

// A reply as the service writes it, for a place one hour east of UTC.
Json goodReply()
{
    return parseJson(R"({
      "latitude": 52.52, "longitude": 13.419998, "generationtime_ms": 0.07, "utc_offset_seconds": 3600,
      "timezone": "Europe/Berlin", "timezone_abbreviation": "CET", "elevation": 38.0,
      "current_units": {"time": "iso8601", "temperature_2m": "°C"},
      "current": {"time": "2024-05-01T14:00", "interval": 900, "temperature_2m": 18.4,
                  "apparent_temperature": 17.1, "weather_code": 3, "is_day": 1, "wind_speed_10m": 11.2,
                  "relative_humidity_2m": 54},
      "daily_units": {"time": "iso8601"},
      "daily": {
        "time": ["2024-05-01", "2024-05-02", "2024-05-03", "2024-05-04", "2024-05-05", "2024-05-06", "2024-05-07"],
        "weather_code": [3, 61, null, 2, 1, 0, 80],
        "temperature_2m_max": [19.5, 16.0, 15.2, 21.0, 22.4, 23.1, 18.0],
        "temperature_2m_min": [8.1, 9.0, 7.5, 10.2, 11.0, 12.3, 10.0],
        "precipitation_probability_max": [10, 80, 35, null, 5, 0, 60],
        "sunrise": ["2024-05-01T05:32", "2024-05-02T05:30"],
        "sunset": ["2024-05-01T20:41", "2024-05-02T20:43"]
      }})");
}

// The client's base is the loopback server's root, so its requests land on /v1/forecast there; the
// Berlin calendar places each day at local noon.
class OpenMeteoClientTest : public LoopbackTest
{
protected:
    LocalCalendar calendar { QStringLiteral("Europe/Berlin"), QStringLiteral("en_US") };
    OpenMeteoClient client { http, calendar, server.url() };

    // Replaces what /v1/forecast serves, so one test can try several answers in a loop.
    void answer(int status, const QByteArray& body, const QByteArray& type = "application/json")
    {
        server.serve(QStringLiteral("/v1/forecast"), status, body, type);
    }
    WeatherReport report(const Json& reply)
    {
        return OpenMeteoClient::makeReport(
            OpenMeteo::Reply::fromJson(reply), berlin, TempUnit::celsius, calendar, Moment::fromUnix(1714572000));
    }
    QString failure() { return sourceFailure(client.report(berlin, TempUnit::celsius)); }
};

// Coordinates go out with four decimals, -78.46781 becoming -78.4678. The same fields are asked
// for in each run, and only the unit parameters change: celsius with kmh, fahrenheit with mph. The
// query items must match in this exact order.
TEST_F(OpenMeteoClientTest, AsksForThePlaceInTheChosenUnits)
{
    answer(200, dumpJson(goodReply()));
    struct Row
    {
        TempUnit unit;
        const char* temperature;
        const char* wind;
    };
    for (const Row& row :
        { Row { TempUnit::celsius, "celsius", "kmh" }, Row { TempUnit::fahrenheit, "fahrenheit", "mph" } }) {
        runTask(client.report(WeatherPlace { QStringLiteral("Quito"), {}, 2.5, -78.46781 }, row.unit));
        const HttpRequest& request = server.requests().back();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path(), QStringLiteral("/v1/forecast"));
        const QList<std::pair<QString, QString>> expected {
            { "latitude", "2.5000" },
            { "longitude", "-78.4678" },
            { "current",
                "temperature_2m,apparent_temperature,weather_code,is_day,wind_speed_10m,relative_humidity_2m" },
            { "daily",
                "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max,sunrise,sunset" },
            { "timezone", "auto" },
            { "forecast_days", "7" },
            { "temperature_unit", row.temperature },
            { "wind_speed_unit", row.wind },
        };
        EXPECT_EQ(request.query().queryItems(QUrl::FullyDecoded), expected);
    }
}

TEST_F(OpenMeteoClientTest, MakesTheReportOfAGoodAnswer)
{
    answer(200, dumpJson(goodReply()));
    const Moment before = Moment::now();
    const WeatherReport weather = runTask(client.report(berlin, TempUnit::celsius));
    EXPECT_EQ(weather.placeName, QStringLiteral("Berlin"));
    EXPECT_EQ(weather.unit, TempUnit::celsius);
    // fetched is only checked not to be earlier than the call, since it comes from the real time.
    EXPECT_GE(weather.fetched, before);
    EXPECT_EQ(weather.temperature, 18.4);
    EXPECT_EQ(weather.feelsLike, 17.1);
    EXPECT_EQ(weather.code, 3);
    EXPECT_TRUE(weather.isDay);
    EXPECT_EQ(weather.windSpeed, 11.2);
    EXPECT_EQ(weather.humidity, 54);
    EXPECT_FALSE(weather.fromApple);
    // The day with a null code is left out; the others stay in order, each at local noon.
    ASSERT_EQ(weather.days.size(), 6u);
    // The third day's weather_code is null, so of seven days 1, 2, 4, 5, 6 and 7 remain.
    const std::vector<int> days { 1, 2, 4, 5, 6, 7 };
    const std::vector<int> codes { 3, 61, 2, 1, 0, 80 };
    for (std::size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(weather.days[i].date, calendar.date(2024, 5, days[i], 12));
        EXPECT_EQ(weather.days[i].code, codes[i]);
    }
    EXPECT_EQ(weather.days[0].high, 19.5);
    EXPECT_EQ(weather.days[0].low, 8.1);
    EXPECT_EQ(weather.days[0].precipChance, 10);
    // Index 2 is 4 May, whose precipitation value is null, so only that field is empty.
    EXPECT_EQ(weather.days[2].precipChance, std::nullopt);
    // With utc_offset_seconds 3600, sunrise 05:32 local is 04:32 UTC and sunset 20:41 is 19:41;
    // only the first day's sun times are read.
    EXPECT_EQ(weather.sunrise, Moment::fromDateTime(QDateTime(QDate(2024, 5, 1), QTime(4, 32), Qt::UTC)));
    EXPECT_EQ(weather.sunset, Moment::fromDateTime(QDateTime(QDate(2024, 5, 1), QTime(19, 41), Qt::UTC)));
}

// Missing humidity, a missing precipitation list, an empty sunrise list, a missing sunset list and
// an impossible date on day 2 each drop only their own part. Day 2 and the null-code day 3 go,
// leaving five days, all without a precipitation chance.
TEST_F(OpenMeteoClientTest, LeavesOutWhatIsMissing)
{
    Json reply = goodReply();
    reply["current"].erase("relative_humidity_2m");
    reply["daily"].erase("precipitation_probability_max");
    reply["daily"]["sunrise"] = Json::array();
    reply["daily"].erase("sunset");
    reply["daily"]["time"][1] = "2024-13-02"; // no such day
    const WeatherReport weather = report(reply);
    EXPECT_EQ(weather.humidity, std::nullopt);
    EXPECT_EQ(weather.sunrise, std::nullopt);
    EXPECT_EQ(weather.sunset, std::nullopt);
    ASSERT_EQ(weather.days.size(), 5u);
    for (const DayForecast& day : weather.days)
        EXPECT_EQ(day.precipChance, std::nullopt);

    // is_day counts as day only when it is exactly 1; 2 reads as night, like 0.
    for (const auto& [value, isDay] : { std::pair { 0, false }, std::pair { 1, true }, std::pair { 2, false } }) {
        reply["current"]["is_day"] = value;
        EXPECT_EQ(report(reply).isDay, isDay) << value;
    }
}

// A day needs an entry in each list it uses: weather_code stops at five, so five days stay
// although time has seven. The six-long min list cuts nothing more, and a two-long precipitation
// list gives chances to the first two days only. An empty time list gives no days.
TEST_F(OpenMeteoClientTest, DropsDaysBeyondAShorterList)
{
    // Lists shorter than "time" used to be read past their end.
    Json reply = goodReply();
    reply["daily"]["weather_code"] = parseJson("[3, 61, 45, 2, 1]");
    reply["daily"]["temperature_2m_min"] = parseJson("[8.1, 9.0, 7.5, 10.2, 11.0, 12.3]");
    reply["daily"]["precipitation_probability_max"] = parseJson("[10, 80]");
    const WeatherReport weather = report(reply);
    ASSERT_EQ(weather.days.size(), 5u);
    EXPECT_EQ(weather.days[1].precipChance, 80);
    EXPECT_EQ(weather.days[2].precipChance, std::nullopt);
    EXPECT_EQ(weather.days[4].date, calendar.date(2024, 5, 5, 12));
    reply["daily"]["time"] = Json::array();
    EXPECT_TRUE(report(reply).days.empty());
}

// Each row breaks one type or required key in an otherwise good reply. Every one must fail the
// whole report with the can't-be-read wording rather than skip the field, unlike the absent
// optional keys of LeavesOutWhatIsMissing.
TEST_F(OpenMeteoClientTest, ReadsTheAnswerStrictly)
{
    struct Row
    {
        const char* name;
        std::function<void(Json&)> change;
    };
    const std::vector<Row> rows {
        { "a number as text", [](Json& j) { j["current"]["temperature_2m"] = "18.4"; } },
        { "null where a list stands", [](Json& j) { j["daily"]["weather_code"] = nullptr; } },
        { "a list where a number stands", [](Json& j) { j["current"]["wind_speed_10m"] = Json::array({ 11.2 }); } },
        { "a fraction where a whole number stands", [](Json& j) { j["current"]["weather_code"] = 3.5; } },
        { "text in a list of numbers", [](Json& j) { j["daily"]["temperature_2m_max"][0] = "19.5"; } },
        { "null among the days", [](Json& j) { j["daily"]["time"][2] = nullptr; } },
        { "no offset", [](Json& j) { j.erase("utc_offset_seconds"); } },
        { "no current weather", [](Json& j) { j.erase("current"); } },
        { "a list for the daily object", [](Json& j) { j["daily"] = Json::array(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json reply = goodReply();
        row.change(reply);
        answer(200, dumpJson(reply));
        EXPECT_EQ(failure(), QStringLiteral("the weather service's answer couldn't be read"));
    }
}

// HTTP errors are worded by status even when the body is a good forecast. At 200, bodies that
// aren't readable JSON must all fail with the can't-be-read wording: HTML, bad UTF-8, 100,000
// nested empty arrays, and nothing at all.
TEST_F(OpenMeteoClientTest, WordsEveryBadAnswer)
{
    struct Row
    {
        const char* name;
        int status;
        QByteArray body;
        const char* text;
    };
    const std::vector<Row> rows {
        { "404 with a valid forecast", 404, dumpJson(goodReply()), "weather service: HTTP 404" },
        { "500", 500, "Internal Server Error", "weather service: HTTP 500" },
        { "503", 503, R"({"error":true,"reason":"busy"})", "weather service: HTTP 503" },
        { "HTML at 200", 200, "<!DOCTYPE html><html><body>Maintenance</body></html>",
            "the weather service's answer couldn't be read" },
        { "invalid UTF-8", 200, "{\"utc_offset_seconds\":0,\"x\":\"\xff\xfe\"}",
            "the weather service's answer couldn't be read" },
        { "nested 100,000 deep", 200, QByteArray(100000, '[') + QByteArray(100000, ']'),
            "the weather service's answer couldn't be read" },
        { "empty", 200, "", "the weather service's answer couldn't be read" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        answer(row.status, row.body);
        EXPECT_EQ(failure(), QString::fromUtf8(row.text));
    }
    // A route replaces the served answer on the same path, so the redirect and endless cases run
    // after the table.
    server.route(QStringLiteral("/v1/forecast"), [](const HttpExchange& e) { e.redirect(302, "/v1/forecast"); });
    EXPECT_EQ(failure(), QStringLiteral("the server kept redirecting"));
    server.route(QStringLiteral("/v1/forecast"), [](const HttpExchange& e) { e.endless("application/json"); });
    EXPECT_EQ(failure(), QStringLiteral("the answer was too large"));
}

// endsAtLimit moves the clock to 19 s and checks the report still waits, then to 20 s and expects
// it to end. The error must be an HttpError of kind timedOut rather than a SourceFailure.
TEST_F(OpenMeteoClientTest, ASilentServiceTimesOutAfterTwentyIdleSeconds)
{
    server.route(QStringLiteral("/v1/forecast"), [](const HttpExchange&) {});
    auto outcome = watch(client.report(berlin, TempUnit::celsius));
    ASSERT_TRUE(waitForRequests(QStringLiteral("/v1/forecast")));
    ASSERT_TRUE(endsAtLimit(20s, *outcome));
    ASSERT_TRUE(outcome->errorAs<HttpError>());
    EXPECT_EQ(outcome->errorAs<HttpError>()->kind(), HttpError::Kind::timedOut);
}

// Both moments fall on the UTC calendar's 30 April afternoon (15:00) or 1 May morning (06:00), yet
// both must map to 1 May at noon, so dayNoon can't simply take the moment's date in the calendar.
TEST(DayNoonTest, StoresADayAtLocalNoonOfThePlacesDate)
{
    const LocalCalendar utc(QStringLiteral("UTC"), QStringLiteral("en_US"));
    // Midnight of 1 May in a place nine hours ahead is still 1 May here.
    const Moment tokyoMidnight = Moment::fromDateTime(QDateTime(QDate(2024, 4, 30), QTime(15, 0), Qt::UTC));
    EXPECT_EQ(dayNoon(tokyoMidnight, utc), utc.date(2024, 5, 1, 12));
    // Midnight of 1 May seven hours behind: also 1 May.
    const Moment denverMidnight = Moment::fromDateTime(QDateTime(QDate(2024, 5, 1), QTime(6, 0), Qt::UTC));
    EXPECT_EQ(dayNoon(denverMidnight, utc), utc.date(2024, 5, 1, 12));
    // A day with a clock change keeps noon.
    const LocalCalendar berlin(QStringLiteral("Europe/Berlin"), QStringLiteral("de_DE"));
    // 31 March and 27 October are Berlin's 2024 clock-change days; the stored moment must still
    // read 12:00 there.
    EXPECT_EQ(dayNoon(*berlin.date(2024, 3, 31), berlin), berlin.date(2024, 3, 31, 12));
    EXPECT_EQ(berlin.parts(dayNoon(*berlin.date(2024, 10, 27), berlin)).hour, 12);
}

TEST(WeatherFailureTest, DescribesItself)
{
    // noResults quotes the place name in curly quotes; bad puts the service label before its
    // detail.
    EXPECT_EQ(WeatherService::Failure::noResults(QStringLiteral("Atlantis")).description(),
        QStringLiteral("no place called “Atlantis”"));
    EXPECT_EQ(WeatherService::Failure::bad(QStringLiteral("HTTP 503")).description(),
        QStringLiteral("weather service: HTTP 503"));
}

} // namespace
