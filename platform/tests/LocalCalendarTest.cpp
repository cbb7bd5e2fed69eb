/*
 * Checks LocalCalendar, which turns wall-clock dates into Moments for a named time zone and
 * formats them for a named locale. Most tests build their own calendar from a zone id and a locale
 * id. The environment test builds them with no arguments, so zone and locale come from TZ and
 * LC_ALL. The cases stress clock changes in Berlin, New York and Santiago, where a wall time may
 * be skipped or repeated and a day may last 23 or 25 hours. They also check that day and month
 * arithmetic counts calendar days, not fixed spans of seconds.
 */
#include "platform/LocalCalendar.h"

#include <QSet>
#include <gtest/gtest.h>
#include <tuple>

using namespace korvel;

namespace {

// Parses an ISO 8601 UTC string such as "2026-03-29T01:00:00Z" into whole seconds since the epoch,
// returned as a double to be compared with unixSeconds().
double unix(const char* isoUtc)
{
    return double(QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate).toSecsSinceEpoch());
}

} // namespace

TEST(LocalCalendarTest, SetsWallTimesAcrossClockChanges)
{
    struct Row
    {
        const char* zone;
        int y, m, d, h, min;
        const char* expectedUtc;
    };
    // Expected instants traced by hand: Berlin jumps from 02:00 CET to 03:00 CEST, so 02:30 on 29
    // March becomes 03:00 CEST, 01:00 UTC, while 02:30 on 25 October occurs twice and the first,
    // at +2, is 00:30 UTC. New York's skipped 02:30 becomes 03:00 EDT, 07:00 UTC, and its repeated
    // 01:30 is taken at -4, giving 05:30 UTC. In Santiago 23:30 on 4 April at -3 is 02:30 UTC the
    // next day.
    const Row rows[] = {
        { "Europe/Berlin", 2026, 3, 29, 2, 30, "2026-03-29T01:00:00Z" }, // skipped: next valid time
        { "Europe/Berlin", 2026, 10, 25, 2, 30, "2026-10-25T00:30:00Z" }, // repeated: first occurrence
        { "Europe/Berlin", 2026, 3, 29, 7, 0, "2026-03-29T05:00:00Z" },
        { "America/New_York", 2026, 3, 8, 2, 30, "2026-03-08T07:00:00Z" },
        { "America/New_York", 2026, 11, 1, 1, 30, "2026-11-01T05:30:00Z" },
        { "America/Santiago", 2026, 9, 6, 0, 0, "2026-09-06T04:00:00Z" }, // midnight skipped
        { "America/Santiago", 2026, 4, 4, 23, 30, "2026-04-05T02:30:00Z" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.expectedUtc);
        LocalCalendar calendar(QString::fromLatin1(row.zone), QStringLiteral("en_US"));
        // date() returns an optional; every row here must resolve to a moment even when its wall
        // time does not exist.
        const auto moment = calendar.date(row.y, row.m, row.d, row.h, row.min);
        ASSERT_TRUE(moment.has_value());
        EXPECT_EQ(moment->unixSeconds(), unix(row.expectedUtc));
        // The same time set on that day from any moment of the day agrees.
        const auto noon = calendar.date(row.y, row.m, row.d, 12, 0);
        EXPECT_EQ(calendar.settingTime(*noon, row.h, row.min), moment);
    }
}

TEST(LocalCalendarTest, DaysFollowTheCalendarNotTwentyFourHours)
{
    LocalCalendar berlin(QStringLiteral("Europe/Berlin"), QStringLiteral("de_DE"));
    // 07:00 CET on Saturday is 06:00 UTC; one calendar day later is 07:00 CEST, 05:00 UTC, only 23
    // hours on because the clocks went forward overnight.
    const Moment saturdayMorning = *berlin.date(2026, 3, 28, 7, 0);
    const Moment sundayMorning = *berlin.addingDays(saturdayMorning, 1);
    EXPECT_EQ(sundayMorning.unixSeconds(), unix("2026-03-29T05:00:00Z"));
    EXPECT_EQ(sundayMorning.secondsSince(saturdayMorning), 23 * 3600);
    EXPECT_EQ(berlin.addingDays(sundayMorning, -1), saturdayMorning);

    // From the start of 28 March (23:00 UTC on the 27th) to midnight on 30 March (22:00 UTC on the
    // 29th) is 47 hours, yet the expected count is 2: whole days follow calendar days, not 24-hour
    // blocks.
    EXPECT_EQ(berlin.wholeDaysBetween(berlin.startOfDay(saturdayMorning), *berlin.date(2026, 3, 30)), 2);
    // Going back from midnight on 30 March, one day reaches midnight on the 29th, still after
    // Saturday 07:00, and a second would pass it, so the count is -1, not -2.
    EXPECT_EQ(berlin.wholeDaysBetween(*berlin.date(2026, 3, 30), saturdayMorning), -1);
    // 23:00 on the 28th to 22:00 on the 29th is less than one calendar day, so 0.
    EXPECT_EQ(berlin.wholeDaysBetween(*berlin.date(2026, 3, 28, 23, 0), *berlin.date(2026, 3, 29, 22, 0)), 0);

    LocalCalendar santiago(QStringLiteral("America/Santiago"), QStringLiteral("es_CL"));
    const Moment noon = *santiago.date(2026, 9, 6, 12, 0);
    // Santiago skips midnight on 6 September, so the day starts at 01:00 at -3, which is 04:00
    // UTC.
    EXPECT_EQ(santiago.startOfDay(noon).unixSeconds(), unix("2026-09-06T04:00:00Z"));
    EXPECT_TRUE(santiago.isSameDay(santiago.startOfDay(noon), noon));
    // The day after a skipped midnight starts at 01:00, under 24 hours before the next one.
    const Moment nextMidnight = *santiago.date(2026, 9, 7);
    // One day on from 01:00 on the 6th is 01:00 on the 7th, past that midnight, so no whole day
    // fits, while daysBetweenDates compares only the dates and gives 1.
    EXPECT_EQ(santiago.wholeDaysBetween(santiago.startOfDay(noon), nextMidnight), 0);
    EXPECT_EQ(santiago.daysBetweenDates(santiago.startOfDay(noon), nextMidnight), 1);
    // Comparing only dates, the 7th back to the 6th is -1 whatever the time of day.
    EXPECT_EQ(santiago.daysBetweenDates(nextMidnight, noon), -1);
}

TEST(LocalCalendarTest, ReadsPartsAndWeekdaysSundayFirst)
{
    LocalCalendar calendar(QStringLiteral("America/New_York"), QStringLiteral("en_US"));
    const Moment moment = Moment::fromUnix(unix("2026-12-16T23:30:00Z")); // 18:30 EST, a Wednesday
    const auto parts = calendar.parts(moment);
    EXPECT_EQ(parts.year, 2026);
    EXPECT_EQ(parts.month, 12);
    EXPECT_EQ(parts.day, 16);
    EXPECT_EQ(parts.hour, 18);
    EXPECT_EQ(parts.minute, 30);
    // Weekdays count Sunday as 1, so Wednesday is 4 and Sunday 20 December is 1.
    EXPECT_EQ(calendar.weekday(moment), 4);
    EXPECT_EQ(calendar.weekday(*calendar.date(2026, 12, 20)), 1);
    EXPECT_EQ(calendar.shortWeekdayNames(), QStringList({ "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" }));
    // Short names are localized: the German list starts with Sunday as "So.".
    EXPECT_EQ(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("de_DE")).shortWeekdayNames().first(),
        QStringLiteral("So."));
}

TEST(LocalCalendarTest, WeekStartsAndNarrowNamesFollowTheLocale)
{
    const LocalCalendar us(QStringLiteral("UTC"), QStringLiteral("en_US"));
    const LocalCalendar german(QStringLiteral("UTC"), QStringLiteral("de_DE"));
    // firstWeekday uses the same Sunday-is-1 numbering: the US week starts on Sunday, the German
    // on Monday.
    EXPECT_EQ(us.firstWeekday(), 1);
    EXPECT_EQ(german.firstWeekday(), 2);
    EXPECT_EQ(us.narrowWeekdayNames(), QStringList({ "S", "M", "T", "W", "T", "F", "S" }));
    // Index 1 is Monday since every list starts with Sunday; the standalone German form has no
    // period, unlike "So." above.
    EXPECT_EQ(german.standaloneShortWeekdayNames().at(1), QStringLiteral("Mo"));
    // Where every weekday's name begins alike, the narrow names still tell them apart.
    const QStringList chinese = LocalCalendar(QStringLiteral("UTC"), QStringLiteral("zh_CN")).narrowWeekdayNames();
    ASSERT_EQ(chinese.size(), 7);
    // Putting the seven names in a set proves no two narrow names are equal.
    EXPECT_EQ(QSet<QString>(chinese.begin(), chinese.end()).size(), 7);
}

TEST(LocalCalendarTest, AddingMonthsCutsTheDayToTheMonth)
{
    const LocalCalendar calendar(QStringLiteral("America/New_York"), QStringLiteral("en_US"));
    // Breaks a moment into year, month, day and hour so each expectation is one comparison; it
    // dereferences the optional, so each addingMonths call must succeed.
    const auto parts = [&](std::optional<Moment> m) {
        const auto p = calendar.parts(*m);
        return std::tuple(p.year, p.month, p.day, p.hour);
    };
    // 31 January plus one month is cut to the last day of February, the 29th in leap year 2028,
    // and the hour 9 is kept.
    EXPECT_EQ(parts(calendar.addingMonths(*calendar.date(2028, 1, 31, 9), 1)), std::tuple(2028, 2, 29, 9));
    EXPECT_EQ(parts(calendar.addingMonths(*calendar.date(2026, 3, 1), -1)), std::tuple(2026, 2, 1, 0));
    // November plus two months carries the year over into January 2027.
    EXPECT_EQ(parts(calendar.addingMonths(*calendar.date(2026, 11, 1), 2)), std::tuple(2027, 1, 1, 0));
}

TEST(LocalCalendarTest, FormatsWithTheLocalesOwnPatterns)
{
    struct Row
    {
        const char* locale;
        const char* skeleton;
        QString expected;
    };
    // 19:05 UTC, so the UTC calendars read 19:05 and Tokyo at +9 reads 04:05 on the 17th.
    const Moment moment = Moment::fromUnix(unix("2026-12-16T19:05:00Z"));
    // Skeletons name fields, not their order or style: "j" is the locale's preferred hour, so
    // en_US gets 12-hour time with a narrow no-break space before PM, while en_GB and German get
    // 24-hour time; the "de_DE.UTF-8" id shows an encoding suffix is accepted.
    const Row rows[] = {
        { "en_US", "jmm", QStringLiteral("7:05\u202FPM") },
        { "en_GB", "jmm", QStringLiteral("19:05") },
        { "de_DE.UTF-8", "jmm", QStringLiteral("19:05") },
        { "en_US", "EEE", QStringLiteral("Wed") },
        { "en_US", "MMMd", QStringLiteral("Dec 16") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.locale) + " " + row.skeleton);
        LocalCalendar calendar(QStringLiteral("UTC"), QString::fromLatin1(row.locale));
        EXPECT_EQ(calendar.format(moment, QString::fromLatin1(row.skeleton)), row.expected);
    }
    EXPECT_EQ(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_US")).pattern(QStringLiteral("j")),
        QStringLiteral("h\u202Fa"));
    EXPECT_EQ(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("de_DE")).pattern(QStringLiteral("j")),
        QStringLiteral("HH 'Uhr'"));
    LocalCalendar tokyo(QStringLiteral("Asia/Tokyo"), QStringLiteral("en_US"));
    // formatPattern applies a literal pattern, not a skeleton, in the calendar's own zone.
    EXPECT_EQ(tokyo.formatPattern(moment, QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2026-12-17 04:05"));
}

TEST(LocalCalendarTest, MeasurementSystemTellsTheUkFromTheUs)
{
    // en_GB has its own value, apart from both metric and US.
    EXPECT_EQ(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_US")).measurementSystem(),
        LocalCalendar::Measurement::us);
    EXPECT_EQ(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_GB")).measurementSystem(),
        LocalCalendar::Measurement::uk);
    EXPECT_EQ(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("fr_FR")).measurementSystem(),
        LocalCalendar::Measurement::metric);
}

TEST(LocalCalendarTest, ReadsZoneAndLocaleFromTheEnvironment)
{
    qputenv("TZ", "Europe/Berlin");
    qputenv("LC_ALL", "de_DE.UTF-8");
    // Built with no arguments, the calendar takes its zone from TZ and its locale from LC_ALL, and
    // the ".UTF-8" suffix is dropped from the reported locale id.
    LocalCalendar berlin;
    EXPECT_EQ(berlin.zoneId(), QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(berlin.localeId(), QStringLiteral("de_DE"));
    // A leading colon in TZ is stripped, and the "C" locale reports as en_US.
    qputenv("TZ", ":America/New_York");
    qputenv("LC_ALL", "C");
    LocalCalendar newYork;
    EXPECT_EQ(newYork.zoneId(), QStringLiteral("America/New_York"));
    EXPECT_EQ(newYork.localeId(), QStringLiteral("en_US"));
    qunsetenv("TZ");
    qunsetenv("LC_ALL");
}
