/*
 * Checks how ICSFeed reads feeds: bytes into feed text, links into URLs, content lines into names,
 * parameters and values, and VEVENT blocks into Items with their text, dates, zones, rules,
 * exclusions and overrides. Most tests build a feed with feedOf, run parse and inspect the items.
 * Table rows run under SCOPED_TRACE, so a failure names its row.
 */
#include "TessiroKorvel/sources/tests/IcsFeedTesting.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// On any count other than one, it records a nonfatal failure and returns a default Item. Later
// expectations then fail on empty fields instead of reading past an empty vector.
ICSFeed::Item onlyItem(const QString& feed)
{
    const std::vector<ICSFeed::Item> items = ICSFeed::parse(feed);
    if (items.size() != 1) {
        ADD_FAILURE() << items.size() << " items";
        return {};
    }
    return items.front();
}

TEST(IcsReadingTest, NormalizesWebcalHttpAndHttpsLinksOnly)
{
    struct Row
    {
        const char* link;
        const char* url; // none when empty
    };
    // Rows: webcal becomes https. Surrounding whitespace and the case of the scheme are ignored,
    // while the case of the path is kept. Http and https pass through. Another scheme, no scheme,
    // an empty link or a space inside the link gives no URL.
    for (Row row : { Row { "webcal://host/feed.ics", "https://host/feed.ics" },
             Row { "  WEBCAL://host/Feed.ics\n", "https://host/Feed.ics" },
             Row { "http://host/feed.ics", "http://host/feed.ics" }, Row { "https://host/a?b=c", "https://host/a?b=c" },
             Row { "ftp://host/feed.ics", "" }, Row { "host/feed.ics", "" }, Row { "", "" },
             Row { "https://host/a b", "" } }) {
        SCOPED_TRACE(row.link);
        const auto url = ICSFeed::normalizedURL(QString::fromUtf8(row.link));
        EXPECT_EQ(url ? url->toString() : QString(), QString::fromUtf8(row.url));
    }
}

TEST(IcsReadingTest, KnowsTheSiblingServicesLinks)
{
    // A link counts only if it has a scheme, a host equal to the service's domain or a subdomain
    // of it in any case, and a path under /ics/. A host that merely starts with the domain is
    // refused.
    EXPECT_TRUE(ICSFeed::isZelquistLink(QStringLiteral("webcal://zelquist.com/ics/abc")));
    EXPECT_TRUE(ICSFeed::isZelquistLink(QStringLiteral("https://family.ZELQUIST.com/ics/abc")));
    EXPECT_FALSE(ICSFeed::isZelquistLink(QStringLiteral("https://zelquist.com/calendar/abc")));
    EXPECT_FALSE(ICSFeed::isZelquistLink(QStringLiteral("https://zelquist.com.example.net/ics/abc")));
    EXPECT_FALSE(ICSFeed::isZelquistLink(QStringLiteral("zelquist.com/ics/abc")));
}

TEST(IcsReadingTest, DecodesBodiesAfterUnfoldingTheirOctets)
{
    // "Café" folded between the two bytes of "é": unfolding first keeps the feed UTF-8.
    const QByteArray split = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20260301T090000Z\r\nSUMMARY:Caf\xC3\r\n"
                             " \xA9 au lait\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const std::optional<QString> text = ICSFeed::feedText(split);
    ASSERT_TRUE(text);
    EXPECT_EQ(onlyItem(*text).summary, QStringLiteral("Café au lait"));

    // Not UTF-8 at all: read as Latin-1.
    const std::optional<QString> latin1 = ICSFeed::feedText("BEGIN:VCALENDAR\nSUMMARY:Caf\xE9\nEND:VCALENDAR\n");
    ASSERT_TRUE(latin1);
    EXPECT_TRUE(latin1->contains(QStringLiteral("Café")));

    // Text without the VCALENDAR begin line is refused, whether it is an HTML page or a lowercase
    // marker.
    EXPECT_FALSE(ICSFeed::feedText("<!doctype html><html><body>Calendar</body></html>"));
    EXPECT_FALSE(ICSFeed::feedText("begin:vcalendar\nend:vcalendar\n"));
}

TEST(IcsReadingTest, ReadsTextValues)
{
    // Also checked here: the UID keeps its spaces and SUMMARY loses its outer spaces. A second
    // CATEGORIES line replaces the first instead of adding to it. The alarm's SUMMARY leaves the
    // event's SUMMARY alone.
    const ICSFeed::Item item = onlyItem(feedOf({ "BEGIN:VEVENT", "UID: keep as written ", "DTSTART:20260301T090000Z",
        "SUMMARY:  Lunch\\nwith Ann\\, Bob and \\\\Co", " ntinued ", "LOCATION:Caf\\;e", "CATEGORIES:Work,,Home",
        "CATEGORIES:Family,School", "BEGIN:VALARM", "SUMMARY:Alarm text", "END:VALARM", "STATUS:cancelled",
        "END:VEVENT" }));
    EXPECT_EQ(item.uid, QStringLiteral(" keep as written "));
    // "\n" is a space, "\\" one backslash; the fold joins "Co" and "ntinued".
    EXPECT_EQ(item.summary, QStringLiteral("Lunch with Ann, Bob and \\Continued"));
    EXPECT_EQ(item.location, QStringLiteral("Caf;e"));
    EXPECT_EQ(item.categories, (std::vector<QString> { QStringLiteral("Family"), QStringLiteral("School") }));
    EXPECT_TRUE(item.cancelled); // read after the alarm block ended

    // With a trailing space the status no longer matches, so the item stays active.
    EXPECT_FALSE(
        onlyItem(feedOf({ "BEGIN:VEVENT", "DTSTART:20260301T090000Z", "STATUS:CANCELLED ", "END:VEVENT" })).cancelled);
    EXPECT_EQ(ICSFeed::unescapeText(u"trailing\\"), QStringLiteral("trailing\\"));
}

TEST(IcsReadingTest, KeepsOnlyWholeEventsWithAStart)
{
    // Only "second" survives. The item without DTSTART is dropped. A BEGIN:VEVENT inside an open
    // event abandons the outer one, and the spare END:VEVENT is ignored. A VTODO is skipped
    // despite its start, and the last event, never closed, is lost.
    const std::vector<ICSFeed::Item> items = ICSFeed::parse(feedOf({ "BEGIN:VEVENT", "UID:no-start", "SUMMARY:x",
        "END:VEVENT", "BEGIN:VEVENT", "UID:discarded", "DTSTART:20260301T090000Z", "BEGIN:VEVENT", "UID:second",
        "DTSTART:20260302T090000Z", "END:VEVENT", "END:VEVENT", "BEGIN:VTODO", "UID:todo", "DTSTART:20260303T090000Z",
        "END:VTODO", "BEGIN:VEVENT", "UID:never-ends", "DTSTART:20260304T090000Z" }));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].uid, QStringLiteral("second"));
}

TEST(IcsReadingTest, ReadsDatesInTheirZones)
{
    struct Row
    {
        const char* line;
        const char* utcStart; // empty: no start
        bool allDay;
        const char* zone;
    };
    // The program's zone is Europe/Berlin: local midnight of 1 March 2024 is 23:00 UTC.
    for (Row row : {
             // Dates become local midnight in the program's zone, even when VALUE=DATE carries a
             // time. A time without seconds is accepted. TZID resolves a Windows name, a path
             // ending in a zone name or a quoted name; an unknown name falls back to the program's
             // zone.
             Row { "DTSTART;VALUE=DATE:20240301", "2024-02-29T23:00:00Z", true, "Europe/Berlin" },
             Row { "DTSTART:20240301", "2024-02-29T23:00:00Z", true, "Europe/Berlin" },
             Row { "DTSTART;VALUE=DATE:20240301T093000", "2024-02-29T23:00:00Z", true, "Europe/Berlin" },
             Row { "DTSTART:20240301T0930", "2024-03-01T08:30:00Z", false, "Europe/Berlin" },
             Row { "DTSTART:20240301T093000Z", "2024-03-01T09:30:00Z", false, "UTC" },
             Row { "DTSTART;TZID=W. Europe Standard Time:20240301T093000", "2024-03-01T08:30:00Z", false,
                 "Europe/Berlin" },
             Row {
                 "DTSTART;TZID=/custom/Europe/Berlin:20240301T093000", "2024-03-01T08:30:00Z", false, "Europe/Berlin" },
             Row { "DTSTART;TZID=\"America/New_York\":20240301T093000", "2024-03-01T14:30:00Z", false,
                 "America/New_York" },
             Row { "DTSTART;TZID=Nowhere:20240301T093000", "2024-03-01T08:30:00Z", false, "Europe/Berlin" },
             Row { "DTSTART: 20240301T093000Z\t", "2024-03-01T09:30:00Z", false, "UTC" },
             Row { "DTSTART:20240231T093000Z", "", false, "" },
             Row { "DTSTART:20240301T243000Z", "", false, "" },
             Row { "DTSTART:2024-03-01T09:30:00Z", "", false, "" },
             Row { "DTSTART:20240301T09300", "", false, "" },
         }) {
        SCOPED_TRACE(row.line);
        const std::vector<ICSFeed::Item> items
            = ICSFeed::parse(feedOf({ "BEGIN:VEVENT", "UID:d", row.line, "END:VEVENT" }));
        // An empty utcStart marks values that are not valid dates, such as 31 February, hour 24,
        // dashes or a five-digit time. Such an event has no start and is dropped.
        if (!*row.utcStart) {
            EXPECT_TRUE(items.empty());
            continue;
        }
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].start, utc(row.utcStart));
        EXPECT_EQ(items[0].allDay, row.allDay);
        EXPECT_EQ(items[0].timeZone.id(), QString::fromLatin1(row.zone));
    }
}

TEST(IcsReadingTest, SplitsContentLines)
{
    // Property and parameter names are upper-cased, and a colon inside quotes does not end the
    // parameters. A value keeps every '=' after its first. A parameter with no name or no '=' is
    // dropped.
    const auto property = ICSFeed::splitProperty(u"dtstart;tzid=\"Odd: Zone\";x-a=b=c;=;junk:20240301T093000");
    ASSERT_TRUE(property);
    EXPECT_EQ(property->name, QStringLiteral("DTSTART"));
    EXPECT_EQ(property->value, QStringLiteral("20240301T093000"));
    EXPECT_EQ(property->parameters,
        (ICSFeed::Parameters { { QStringLiteral("TZID"), QStringLiteral("Odd: Zone") },
            { QStringLiteral("X-A"), QStringLiteral("b=c") } }));
    EXPECT_FALSE(ICSFeed::splitProperty(u":no name"));
    EXPECT_FALSE(ICSFeed::splitProperty(u"NO-COLON"));
    EXPECT_FALSE(ICSFeed::splitProperty(u""));
}

TEST(IcsReadingTest, ReadsDurations)
{
    struct Row
    {
        const char16_t* text;
        std::optional<double> seconds;
    };
    // Weeks, days, hours, minutes and seconds add up: P1DT2H is 86400 + 7200 = 93600. Lower case
    // is allowed, and a leading minus negates. A fraction, an unknown unit or an overflowing count
    // gives none, while an empty text or a number with no unit reads as 0.
    for (Row row :
        { Row { u"PT1H30M", 5400 }, Row { u"-PT15M", -900 }, Row { u"P1W", 7 * 86400 }, Row { u"P1DT2H", 93600 },
            Row { u"pt10s", 10 }, Row { u"PT1.5H", std::nullopt }, Row { u"", 0 }, Row { u"PT15", 0 },
            Row { u"P1X", std::nullopt }, Row { u"P99999999999999999999999999999999999W", std::nullopt } }) {
        SCOPED_TRACE(QString::fromUtf16(row.text).toStdString());
        EXPECT_EQ(ICSFeed::parseDuration(row.text), row.seconds);
    }
}

TEST(IcsReadingTest, ReadsRulesExclusionsAndOverrides)
{
    // Rule part names are upper-cased, but values are kept as written. An empty part, a part with
    // no name and a part with an empty value are dropped. The junk EXDATE entry is skipped without
    // losing its neighbour, and 10:00 Berlin on 16 March is 09:00 UTC. The block that shares uid r
    // stays a separate item carrying its RECURRENCE-ID.
    const std::vector<ICSFeed::Item> items = ICSFeed::parse(feedOf({ "BEGIN:VEVENT", "UID:r",
        "DTSTART:20260302T090000Z", "RRULE:freq=weekly;;byday=MO;=x;COUNT=", "EXDATE:20260309T090000Z,junk",
        "EXDATE;TZID=Europe/Berlin:20260316T100000", "END:VEVENT", "BEGIN:VEVENT", "UID:r",
        "RECURRENCE-ID:20260323T090000Z", "DTSTART:20260324T090000Z", "END:VEVENT" }));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].rrule,
        (ICSFeed::Rule {
            { QStringLiteral("FREQ"), QStringLiteral("weekly") }, { QStringLiteral("BYDAY"), QStringLiteral("MO") } }));
    EXPECT_EQ(items[0].exdates, (std::vector<Moment> { utc("2026-03-09T09:00:00Z"), utc("2026-03-16T09:00:00Z") }));
    EXPECT_EQ(items[1].recurrenceID, utc("2026-03-23T09:00:00Z"));
}

TEST(IcsReadingTest, FindsTheCalendarNameBeforeTheFirstEvent)
{
    // The name is unescaped, matched in any case and read past its parameters, but only before the
    // first VEVENT. An empty first value gives none rather than moving on to a later line.
    EXPECT_EQ(ICSFeed::calendarName(feedOf({ "X-WR-CALNAME:Family\\, Berlin" })), QStringLiteral("Family, Berlin"));
    EXPECT_EQ(ICSFeed::calendarName(feedOf({ "x-wr-calname;x=y:Lower" })), QStringLiteral("Lower"));
    EXPECT_FALSE(ICSFeed::calendarName(feedOf({ "BEGIN:VEVENT", "X-WR-CALNAME:Late", "END:VEVENT" })));
    EXPECT_FALSE(ICSFeed::calendarName(feedOf({ "X-WR-CALNAME:", "X-WR-CALNAME:Second" })));
    EXPECT_FALSE(ICSFeed::calendarName(feedOf({ "VERSION:2.0" })));
}

} // namespace
