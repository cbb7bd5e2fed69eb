// Feeds come from anywhere: each of these ends quickly with what can be read.

#include "TessiroKorvel/sources/tests/IcsFeedTesting.h"

#include <gtest/gtest.h>

#include <functional>

using namespace korvel;
using namespace korvel::testing;

namespace {

// The content must already end with CRLF, because the closing line is appended directly.
QByteArray calendar(const QByteArray& content)
{
    return "BEGIN:VCALENDAR\r\n" + content + "END:VCALENDAR\r\n";
}

// Every event gets the same UID "e". The caller's lines must each end with CRLF.
QByteArray event(const QByteArray& lines)
{
    return "BEGIN:VEVENT\r\nUID:e\r\n" + lines + "END:VEVENT\r\n";
}

QByteArray repeated(const QByteArray& line, int times)
{
    return line.repeated(times);
}

// One case. body builds the bytes only when the case runs. items is the expected parse count.
// occurrences is the expected expansion count in the window.
struct HostileFeed
{
    const char* name;
    std::function<QByteArray()> body;
    std::size_t items;
    std::size_t occurrences; // between 1 and 10 March 2026, UTC
};

// gtest calls this to print a parameter. Printing only the name keeps the std::function out of the
// output.
void PrintTo(const HostileFeed& feed, std::ostream* out)
{
    *out << feed.name;
}

class HostileFeeds : public ::testing::TestWithParam<HostileFeed>
{
};

// Runs the full pipeline. feedText must return text for every case, including invalid UTF-8. parse
// then gives items, and occurrences expands them in the window. events must keep every occurrence.
TEST_P(HostileFeeds, EndWithWhatCanBeRead)
{
    const HostileFeed& feed = GetParam();
    const std::optional<QString> text = ICSFeed::feedText(feed.body());
    ASSERT_TRUE(text);
    const std::vector<ICSFeed::Item> items = ICSFeed::parse(*text);
    EXPECT_EQ(items.size(), feed.items);
    const auto occurrences = ICSFeed::occurrences(items, utc("2026-03-01T00:00:00Z"), utc("2026-03-10T00:00:00Z"));
    EXPECT_EQ(occurrences.size(), feed.occurrences);
    // A default ICSSubscription is enough to check that conversion to events drops nothing.
    EXPECT_EQ(ICSFeed::events(ICSSubscription(), occurrences).size(), feed.occurrences);
}

INSTANTIATE_TEST_SUITE_P(IcsHostileFeedTest, HostileFeeds,
    ::testing::Values(
        HostileFeed { "NoEndLines",
            [] {
                // No END lines at all, so the event never closes and no item is expected.
                return "BEGIN:VCALENDAR\r\n"
                    + repeated("BEGIN:VEVENT\r\nDTSTART:20260302T090000Z\r\nBEGIN:VALARM\r\nBEGIN:VTIMEZONE\r\n", 3);
            },
            0, 0 },
        HostileFeed { "HundredThousandNestedComponents",
            [] {
                // There are 100,000 unclosed VTIMEZONE components, and 100,000 nested VALARMs
                // inside the event. The event must still parse, and it gives one occurrence
                // despite the unknown TZID=X.
                return calendar(repeated("BEGIN:VTIMEZONE\r\n", 100000)
                    + event("DTSTART;TZID=X:20260302T090000\r\n" + repeated("BEGIN:VALARM\r\n", 100000)
                        + repeated("END:VALARM\r\n", 100000) + "SUMMARY:still read\r\n"));
            },
            1, 1 },
        HostileFeed { "TenMegabyteLines",
            [] {
                // 10 << 20 = 10,485,760 bytes, used once for the summary and once for a line of
                // semicolons.
                return calendar(event("DTSTART:20260302T090000Z\r\nSUMMARY:" + QByteArray(10 << 20, 'x') + "\r\n"
                    + QByteArray(10 << 20, ';') + "\r\n"));
            },
            1, 1 },
        HostileFeed { "CountOfTwoBillionDaily",
            [] { return calendar(event("DTSTART:19700101T090000Z\r\nRRULE:FREQ=DAILY;COUNT=2147483647\r\n")); }, 1, 9 },
        HostileFeed { "CountOfTwoBillionEverySecondFromLongAgo",
            [] { return calendar(event("DTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=2147483647\r\n")); }, 1,
            0 },
        HostileFeed { "EverySecondWithoutEnd",
            [] { return calendar(event("DTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n")); }, 1,
            std::size_t(ICSFeed::maxOccurrencesPerItem) },
        // Nine daily occurrences, then ten rules at their own bound: together at the feed's.
        HostileFeed { "TenEverySecondAfterADailyOne",
            [] {
                // The daily event starts 1 March 09:00, so it gives 1 to 9 March inside the window
                // ending 10 March 00:00.
                QByteArray events
                    = "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:20260301T090000Z\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n";
                // Each secondly event gets its own UID, e0 to e9.
                for (int i = 0; i < 10; ++i)
                    events += "BEGIN:VEVENT\r\nUID:e" + QByteArray::number(i)
                        + "\r\nDTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY\r\nEND:VEVENT\r\n";
                return calendar(events);
            },
            11, std::size_t(ICSFeed::maxOccurrences) },
        HostileFeed { "IntervalZero",
            [] { return calendar(event("DTSTART:20260301T090000Z\r\nRRULE:FREQ=DAILY;INTERVAL=0\r\n")); }, 1, 9 },
        HostileFeed { "IntervalBeyondAnyCalendar",
            [] { return calendar(event("DTSTART:20260301T090000Z\r\nRRULE:FREQ=SECONDLY;INTERVAL=99999999\r\n")); }, 1,
            1 },
        HostileFeed { "UntilBeforeStart",
            [] { return calendar(event("DTSTART:20260301T090000Z\r\nRRULE:FREQ=DAILY;UNTIL=20200101T000000Z\r\n")); },
            1, 0 },
        // DTSTART (a Sunday) and the weekdays 2 to 6 and 9 March.
        HostileFeed { "TenThousandSetPositions",
            [] {
                // Builds "1,2,…,10000," with a trailing comma.
                QByteArray positions;
                for (int i = 1; i <= 10000; ++i)
                    positions += QByteArray::number(i) + ',';
                return calendar(event("DTSTART:20260301T090000Z\r\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS="
                    + positions + "\r\n"));
            },
            1, 7 },
        // No year has 60 Mondays, no month 24 weekdays or a sixth Monday: libical would search
        // to the year 2582, and crash jumping ahead to the window. The second weekday of each
        // month still comes: Tuesday 3 March.
        HostileFeed { "PositionsAndOrdinalsNoPeriodHas",
            [] {
                // Four events parse as four items. Between them they give the single occurrence
                // expected.
                return calendar(event("DTSTART:19970929T090000Z\r\nRRULE:FREQ=YEARLY;BYDAY=MO;BYSETPOS=-60\r\n")
                    + event("DTSTART:19970929T090000Z\r\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=24\r\n")
                    + event("DTSTART:19970929T090000Z\r\nRRULE:FREQ=MONTHLY;BYDAY=6MO\r\n")
                    + event("DTSTART:19970929T090000Z\r\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=+2,30\r\n"));
            },
            4, 1 },
        // Rules that would walk every second, minute or hour until the year 2582 for an
        // instance that never comes.
        HostileFeed { "FinelySteppingRulesThatNeverMatch",
            [] {
                return calendar(event("DTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n")
                    + event("DTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30;COUNT=5\r\n")
                    + event("DTSTART:20260301T000000Z\r\nRRULE:FREQ=MINUTELY;BYMONTH=4,6,9,11;BYMONTHDAY=31\r\n")
                    + event("DTSTART:19700101T000000Z\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\r\n"));
            },
            4, 1 }, // the minutely one's DTSTART, its first occurrence whatever the rule
        HostileFeed { "InvalidUtf8",
            [] { return calendar(event("DTSTART:20260302T090000Z\r\nSUMMARY:\xFF\xFE\xC3(\r\n")); }, 1, 1 },
        HostileFeed { "FourKilobyteZoneNames",
            [] {
                // A 4096-byte TZID and a 4096-byte run of "A/" pairs. COUNT=3 gives 2, 3 and 4
                // March, and the EXDATE on 3 March leaves two.
                const QByteArray name = QByteArray(4096, 'A');
                const QByteArray slashes = QByteArray("A/").repeated(2048);
                return calendar("BEGIN:VTIMEZONE\r\nTZID:" + name + "\r\nEND:VTIMEZONE\r\n"
                    + event("DTSTART;TZID=" + name + ":20260302T090000\r\nEXDATE;TZID=" + slashes
                        + ":20260303T090000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"));
            },
            1, 2 }),
    [](const ::testing::TestParamInfo<HostileFeed>& info) { return std::string(info.param.name); });

// A time limit of zero skips the expansion of repeating rules but keeps events without a rule.
TEST(IcsHostileFeedTest, RepeatRulesStopAtTheTimeLimit)
{
    // Out of time from the start: the single events still count, the repeating ones do not.
    const std::vector<ICSFeed::Item> items = ICSFeed::parse(QString::fromLatin1(
        calendar(event("DTSTART:20260302T090000Z\r\nRRULE:FREQ=DAILY\r\n") + event("DTSTART:20260303T090000Z\r\n"))));
    ASSERT_EQ(items.size(), 2u);
    const Moment from = utc("2026-03-01T00:00:00Z");
    const Moment to = utc("2026-03-10T00:00:00Z");
    // The daily rule gives 2 to 9 March, which is eight occurrences, and the single 3 March event
    // makes nine.
    EXPECT_EQ(ICSFeed::occurrences(items, from, to).size(), 9u);
    const auto late = ICSFeed::occurrences(items, from, to, std::chrono::milliseconds(0));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].start, utc("2026-03-03T09:00:00Z"));
}

TEST(IcsHostileFeedTest, ManyEventsStopAtTheBound)
{
    // Ten more events than maxItems, none with a UID. parse keeps exactly maxItems.
    const QString feed = QString::fromLatin1(
        calendar(repeated("BEGIN:VEVENT\r\nDTSTART:20260302T090000Z\r\nEND:VEVENT\r\n", ICSFeed::maxItems + 10)));
    EXPECT_EQ(ICSFeed::parse(feed).size(), std::size_t(ICSFeed::maxItems));
}

} // namespace
