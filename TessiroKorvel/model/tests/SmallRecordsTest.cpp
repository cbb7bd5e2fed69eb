/*
 * Tests the JSON reading and writing of the small model records. Web pages and calendar feeds
 * decode leniently: a missing or mistyped member takes a fallback, and only a non-object fails.
 * Countdown, NewsFeed, ImmichChoice and WeatherPlace fail on a missing or mistyped key, and the
 * error reports that key's path. The tests also check key order on output, round trips, place
 * labels and identity text, the shared ready-made news feeds, and whole calendar days between two
 * moments.
 */
#include "JsonTesting.h"
#include "TessiroKorvel/model/Countdown.h"
#include "TessiroKorvel/model/ICSSubscription.h"
#include "TessiroKorvel/model/ImmichChoice.h"
#include "TessiroKorvel/model/NewsFeed.h"
#include "TessiroKorvel/model/WeatherPlace.h"
#include "TessiroKorvel/model/WebSlide.h"

using namespace korvel;
using namespace korvel::testing;

TEST(SmallRecordsTest, WebPageReadsLenientlyWithFallbacks)
{
    // Decoding "{}" twice shows that the id fallback is a new random UUID each time.
    const WebSlide first = decode<WebSlide>("{}");
    const WebSlide second = decode<WebSlide>("{}");
    EXPECT_FALSE(first.id.isNull());
    EXPECT_NE(first.id, second.id); // a fresh id at every reading
    EXPECT_EQ(first.name, QString());
    EXPECT_EQ(first.url, QString());
    EXPECT_TRUE(first.enabled);
    EXPECT_EQ(first.refreshMinutes, 30);

    // Each mistyped member falls back on its own: an id that is no UUID gets a random one, 7 gives
    // an empty name, "no" is not a boolean so enabled stays true, and null refresh gives 30.
    const WebSlide odd = decode<WebSlide>(R"({"id":"not-a-uuid","name":7,"enabled":"no","refreshMinutes":null})");
    EXPECT_FALSE(odd.id.isNull());
    EXPECT_EQ(odd.name, QString());
    EXPECT_TRUE(odd.enabled);
    EXPECT_EQ(odd.refreshMinutes, 30);
    EXPECT_FALSE(decode<WebSlide>(R"({"enabled":false})").enabled);

    // The leniency covers members only: a top-level value that is not an object is an error.
    EXPECT_TRUE(decodeError<WebSlide>("[]").has_value());
    EXPECT_TRUE(decodeError<ICSSubscription>("\"x\"").has_value());
}

TEST(SmallRecordsTest, CalendarFeedWithOnlyAnAddress)
{
    const auto feed = decode<ICSSubscription>(R"({"url":"https://example.org/cal.ics"})");
    EXPECT_EQ(feed.url, QStringLiteral("https://example.org/cal.ics"));
    // Only url is given; every other member takes its fallback.
    EXPECT_EQ(feed.colorHex, QStringLiteral("#4A7FB5"));
    EXPECT_TRUE(feed.enabled);
    EXPECT_FALSE(feed.busyOnly);
    EXPECT_FALSE(feed.monthOnly);
}

TEST(SmallRecordsTest, StrictRecordsFailOnAnyMissingOrMistypedKey)
{
    const char* id = "\"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6\"";
    struct Row
    {
        std::string text;
        // decodeError returns the JsonError of a failed decode, or nothing on success.
        std::function<std::optional<JsonError>(const char*)> decode;
        std::string failingPath; // empty: decodes
    };
    // An ImmichChoice id is any string, so "7" decodes and the number 7 fails; a WeatherPlace
    // needs detail even when it is empty.
    const Row rows[] = {
        { std::string(R"({"id":)") + id + R"(,"title":"Trip","date":1.5})", decodeError<Countdown>, "" },
        { R"({"title":"Trip","date":1.5})", decodeError<Countdown>, "id" },
        { std::string(R"({"id":)") + id + R"(,"title":"Trip","date":"2025-01-01"})", decodeError<Countdown>, "date" },
        { std::string(R"({"id":)") + id + R"(,"name":"N","url":"u"})", decodeError<NewsFeed>, "enabled" },
        { std::string(R"({"id":)") + id + R"(,"name":"N","url":"u","enabled":null})", decodeError<NewsFeed>,
            "enabled" },
        { R"({"id":"7","name":"Holiday"})", decodeError<ImmichChoice>, "" },
        { R"({"id":7,"name":"Holiday"})", decodeError<ImmichChoice>, "id" },
        { R"({"name":"Berlin","latitude":52.52,"longitude":13.405})", decodeError<WeatherPlace>, "detail" },
        { R"({"name":"Berlin","detail":"","latitude":"52","longitude":13.405})", decodeError<WeatherPlace>,
            "latitude" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto error = row.decode(row.text.c_str());
        // A row must decode exactly when its failingPath is empty, and otherwise the error must
        // name that member.
        ASSERT_EQ(error.has_value(), !row.failingPath.empty());
        if (error) {
            EXPECT_EQ(error->path(), row.failingPath);
        }
    }
}

TEST(SmallRecordsTest, RecordsRoundTripInKeyOrder)
{
    const QUuid id = *Uuid::fromText(u"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6");
    const WebSlide slide { id, QStringLiteral("Tide"), QStringLiteral("https://tides.example"), false, 90 };
    // Keys come out in the record's member order, not sorted.
    EXPECT_EQ(compact(slide),
        R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","name":"Tide",)"
        R"("url":"https://tides.example","enabled":false,"refreshMinutes":90})");
    EXPECT_EQ(roundTrip(slide), slide);

    // fromReference takes seconds since a reference moment, and those are written back as the same
    // plain number.
    const Countdown countdown { id, QStringLiteral("Holiday"), Moment::fromReference(789456123.456) };
    EXPECT_EQ(compact(countdown),
        R"({"id":"0E5B4C1A-2B3C-4D5E-8F90-A1B2C3D4E5F6","title":"Holiday",)"
        R"("date":789456123.456})");
    EXPECT_EQ(roundTrip(countdown), countdown);

    ICSSubscription feed { id, QString(), QStringLiteral("webcal://x"), true, true, QStringLiteral("#123456"), true };
    EXPECT_EQ(roundTrip(feed), feed);
    const NewsFeed news { id, QStringLiteral("N"), QStringLiteral("u"), false };
    EXPECT_EQ(roundTrip(news), news);
    const WeatherPlace place { QStringLiteral("Berlin"), QStringLiteral("Germany"), 52.52, -0.1 };
    EXPECT_EQ(roundTrip(place), place);
    // Equality covers the coordinates: longitudes -0.1 and 0.1 make the places differ.
    EXPECT_NE(place, (WeatherPlace { place.name, place.detail, place.latitude, 0.1 }));
}

TEST(SmallRecordsTest, PlaceLabelsAndIdentity)
{
    const WeatherPlace berlin { QStringLiteral("Berlin"), QString(), 52.52, 13.405 };
    // With an empty detail the label is the name alone; identityText joins latitude and longitude
    // with a comma.
    EXPECT_EQ(berlin.label(), QStringLiteral("Berlin"));
    EXPECT_EQ(berlin.identityText(), QStringLiteral("52.52,13.405"));
    const WeatherPlace quito { QStringLiteral("Quito"), QStringLiteral("Pichincha, Ecuador"), -0.1807, -78.4678 };
    EXPECT_EQ(quito.label(), QStringLiteral("Quito, Pichincha, Ecuador"));
    EXPECT_EQ(quito.identityText(), QStringLiteral("-0.1807,-78.4678"));
    EXPECT_TRUE(quito.hasFiniteCoordinates());
    // NaN or infinity in either coordinate fails the check.
    EXPECT_FALSE((WeatherPlace { QString(), QString(), qQNaN(), 0 }).hasFiniteCoordinates());
    EXPECT_FALSE((WeatherPlace { QString(), QString(), 0, qInf() }).hasFiniteCoordinates());
}

TEST(SmallRecordsTest, ReadyMadeFeedsAreMadeOnce)
{
    // defaults() returns a reference to one list, so the ids match between calls instead of being
    // made new.
    const auto& first = NewsFeed::defaults();
    const auto& again = NewsFeed::defaults();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].name, QStringLiteral("NPR News"));
    EXPECT_EQ(first[1].name, QStringLiteral("BBC World"));
    EXPECT_EQ(first[0].id, again[0].id);
    EXPECT_EQ(first[1].id, again[1].id);
    EXPECT_TRUE(first[0].url.startsWith(QStringLiteral("https://")));
}

TEST(SmallRecordsTest, CountdownDaysAreCalendarDays)
{
    const LocalCalendar calendar(QStringLiteral("Europe/Berlin"), QStringLiteral("de_DE"));
    // Builds a 2026 moment in the calendar's zone; the dereference assumes each date exists.
    const auto at
        = [&](int month, int day, int hour, int minute) { return *calendar.date(2026, month, day, hour, minute); };
    struct Row
    {
        Moment target;
        Moment reference;
        std::optional<int> days;
    };
    // Days count by calendar date, not by 24-hour spans: any time on the same day gives 0, one
    // minute past midnight gives 1, a target before the reference gives no value, and both spans
    // across a clock change still count 2.
    const Row rows[] = {
        { at(3, 10, 22, 0), at(3, 10, 9, 0), 0 }, // later the same day
        { at(3, 10, 9, 0), at(3, 10, 9, 0), 0 }, { at(3, 11, 0, 0), at(3, 10, 23, 59), 1 },
        { at(3, 11, 23, 59), at(3, 10, 0, 0), 1 },
        { at(3, 9, 23, 59), at(3, 10, 0, 0), std::nullopt }, // the day before
        { at(3, 30, 0, 30), at(3, 28, 12, 0), 2 }, // over the clock change of 29 March
        { at(10, 26, 0, 0), at(10, 24, 23, 0), 2 }, // and back on 25 October
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target.sinceReference());
        EXPECT_EQ(wholeDaysBetween(row.target, row.reference, calendar), row.days);
    }
}
