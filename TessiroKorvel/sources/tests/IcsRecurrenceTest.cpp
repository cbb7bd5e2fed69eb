// Recurrence against the examples of RFC 5545, section 3.8.5.3. Every expected line is the
// RFC's own list of instances (9:00 AM EDT is -04:00, EST is -05:00), copied out by hand,
// not produced by the code under test; where the window is narrower than the RFC's list,
// the lines are the part of that list inside the window.

#include "TessiroKorvel/sources/tests/IcsFeedTesting.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// One example from the RFC: an event in which only the dtstart and rule lines vary, expanded over
// the from..to window, with the instance starts the RFC lists for it. For example,
// DailyForTenOccurrences uses ny0902 with FREQ=DAILY;COUNT=10 and expects the ten days from 2 to
// 11 September.
struct RfcExample
{
    // Also becomes the generated test name, so it must be unique and use only letters, digits or
    // underscores.
    const char* name;
    // A complete DTSTART content line, parameters included, pasted into the feed unchanged.
    const char* dtstart;
    // Lines are written in this order, so EveryFridayTheThirteenth puts its EXDATE before the
    // RRULE. EveryThirdYearOnYearDays shows why year days are worked out per year: day 100 is 10
    // April in 1997 but 9 April in leap year 2000, and day 200 moves from 19 to 18 July the same
    // way.
    std::vector<const char*> rule; // RRULE and any EXDATE lines
    // Window start. DailyUntilAcrossTheClockChange picks 24 to 29 October 1997 so that the window
    // straddles the 26 October change, where 09:00 New York moves from 13:00 to 14:00 UTC while
    // the printed wall time stays the same.
    const char* from; // UTC
    // Window end, also in UTC. DailyUntilEndsBeforeTheUntil sets it a week past UNTIL, so the rule
    // itself, not the window, has to stop at 23 December.
    const char* to;
    // Each line holds the date, hours:minutes and the UTC offset, e.g. "1997-10-26 09:00 -05:00",
    // so a wrong hour at a clock change shows up as a changed time or offset. In
    // MondayOfWeekTwenty, 1999 begins on a Friday, so its week 1 starts on 4 January and the
    // Monday of week 20 is 133 days later, on 17 May.
    std::vector<std::string> expected; // America/New_York wall clock
};

// gtest finds this overload by argument-dependent lookup and uses it to print a parameter. Failure
// output then names the example instead of dumping the struct's bytes.
void PrintTo(const RfcExample& example, std::ostream* out)
{
    *out << example.name;
}

// Carries no state of its own; GetParam() alone drives each case.
class RfcExamples : public ::testing::TestWithParam<RfcExample>
{
};

// Builds a one-event feed from the example and passes it, with the window and the New York zone,
// to startsIn. The returned lines are compared with the RFC's list, order included.
TEST_P(RfcExamples, GiveTheRfcInstances)
{
    // A reference to the parameter gtest keeps for this case; it stays valid for the whole test
    // body.
    const RfcExample& example = GetParam();
    // Lines end in CRLF, as in a served feed. The fixed UID and SUMMARY complete the event, so
    // only DTSTART and the rule lines differ between examples.
    QString feed = QStringLiteral("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:rfc\r\nSUMMARY:Example\r\n");
    // fromLatin1 is enough because every example line is plain ASCII.
    feed += QString::fromLatin1(example.dtstart) + QStringLiteral("\r\n");
    // Each rule line gets its own CRLF. In MonthlyThirdToLastDay, BYMONTHDAY=-3 counts back from
    // each month's end: 29 October in a 31-day month, 28 November in a 30-day month, and 26
    // February in 1998's 28-day month.
    for (const char* line : example.rule)
        feed += QString::fromLatin1(line) + QStringLiteral("\r\n");
    // Both blocks are closed. IcsReadingTest shows that an event left open is dropped, which would
    // leave every example empty.
    feed += QStringLiteral("END:VEVENT\r\nEND:VCALENDAR\r\n");
    // Vector equality is order-sensitive, so instances must come out in the RFC's chronological
    // order. WeekStartMonday and WeekStartSunday differ only in WKST. With Monday weeks, 5 August
    // 1997 shares a week with Sunday the 10th. With Sunday weeks, its week starts on the 3rd,
    // before DTSTART, so the Sundays become the 17th and the 31st.
    EXPECT_EQ(startsIn(feed, utc(example.from), utc(example.to), "America/New_York"), example.expected);
}

// Tuesday 2 September 1997 at 09:00 New York time, which is -04:00 that day and so 13:00 UTC.
// Every example that starts there shares it.
const char* const ny0902 = "DTSTART;TZID=America/New_York:19970902T090000";

// Registers one test per RfcExample under the IcsRecurrenceTest prefix, and the lambda names each
// test after its example. UNTIL=19971224T000000Z is 19:00 EST on 23 December, so 23 December 09:00
// is the last daily and weekly instance. FREQ=WEEKLY;INTERVAL=2 from 2 September reaches 9
// December after 98 days, or 14 weeks. In the last example, 30 February 2007 does not exist, so
// COUNT=5 ends on 30 March, printed as -04:00 after New York's clock change.
INSTANTIATE_TEST_SUITE_P(IcsRecurrenceTest, RfcExamples,
    ::testing::Values(RfcExample { "DailyForTenOccurrences", ny0902, { "RRULE:FREQ=DAILY;COUNT=10" },
                          "1997-09-01T00:00:00Z", "1998-01-01T00:00:00Z",
                          { "1997-09-02 09:00 -04:00", "1997-09-03 09:00 -04:00", "1997-09-04 09:00 -04:00",
                              "1997-09-05 09:00 -04:00", "1997-09-06 09:00 -04:00", "1997-09-07 09:00 -04:00",
                              "1997-09-08 09:00 -04:00", "1997-09-09 09:00 -04:00", "1997-09-10 09:00 -04:00",
                              "1997-09-11 09:00 -04:00" } },
        // The clock change of 26 October 1997 keeps the wall time.
        RfcExample { "DailyUntilAcrossTheClockChange", ny0902, { "RRULE:FREQ=DAILY;UNTIL=19971224T000000Z" },
            "1997-10-24T00:00:00Z", "1997-10-29T00:00:00Z",
            { "1997-10-24 09:00 -04:00", "1997-10-25 09:00 -04:00", "1997-10-26 09:00 -05:00",
                "1997-10-27 09:00 -05:00", "1997-10-28 09:00 -05:00" } },
        RfcExample { "DailyUntilEndsBeforeTheUntil", ny0902, { "RRULE:FREQ=DAILY;UNTIL=19971224T000000Z" },
            "1997-12-21T00:00:00Z", "1998-01-01T00:00:00Z",
            { "1997-12-21 09:00 -05:00", "1997-12-22 09:00 -05:00", "1997-12-23 09:00 -05:00" } },
        RfcExample { "EveryOtherDayForever", ny0902, { "RRULE:FREQ=DAILY;INTERVAL=2" }, "1997-10-20T00:00:00Z",
            "1997-11-04T00:00:00Z",
            { "1997-10-20 09:00 -04:00", "1997-10-22 09:00 -04:00", "1997-10-24 09:00 -04:00",
                "1997-10-26 09:00 -05:00", "1997-10-28 09:00 -05:00", "1997-10-30 09:00 -05:00",
                "1997-11-01 09:00 -05:00", "1997-11-03 09:00 -05:00" } },
        RfcExample { "EveryTenDaysFiveOccurrences", ny0902, { "RRULE:FREQ=DAILY;INTERVAL=10;COUNT=5" },
            "1997-09-01T00:00:00Z", "1998-01-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-12 09:00 -04:00", "1997-09-22 09:00 -04:00",
                "1997-10-02 09:00 -04:00", "1997-10-12 09:00 -04:00" } },
        RfcExample { "EveryDayInJanuaryYearlyForm", "DTSTART;TZID=America/New_York:19980101T090000",
            { "RRULE:FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA" }, "1999-01-30T00:00:00Z",
            "2000-01-03T00:00:00Z",
            { "1999-01-30 09:00 -05:00", "1999-01-31 09:00 -05:00", "2000-01-01 09:00 -05:00",
                "2000-01-02 09:00 -05:00" } },
        RfcExample { "EveryDayInJanuaryDailyForm", "DTSTART;TZID=America/New_York:19980101T090000",
            { "RRULE:FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1" }, "1999-01-30T00:00:00Z", "2000-01-03T00:00:00Z",
            { "1999-01-30 09:00 -05:00", "1999-01-31 09:00 -05:00", "2000-01-01 09:00 -05:00",
                "2000-01-02 09:00 -05:00" } },
        // UNTIL is 31 January 2000 at 09:00 EST exactly: that day is the last.
        RfcExample { "EveryDayInJanuaryEndsOnTheUntil", "DTSTART;TZID=America/New_York:19980101T090000",
            { "RRULE:FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1" }, "2000-01-30T00:00:00Z", "2001-02-01T00:00:00Z",
            { "2000-01-30 09:00 -05:00", "2000-01-31 09:00 -05:00" } },
        RfcExample { "WeeklyForTenOccurrences", ny0902, { "RRULE:FREQ=WEEKLY;COUNT=10" }, "1997-09-01T00:00:00Z",
            "1998-01-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-09 09:00 -04:00", "1997-09-16 09:00 -04:00",
                "1997-09-23 09:00 -04:00", "1997-09-30 09:00 -04:00", "1997-10-07 09:00 -04:00",
                "1997-10-14 09:00 -04:00", "1997-10-21 09:00 -04:00", "1997-10-28 09:00 -05:00",
                "1997-11-04 09:00 -05:00" } },
        RfcExample { "WeeklyUntil", ny0902, { "RRULE:FREQ=WEEKLY;UNTIL=19971224T000000Z" }, "1997-12-01T00:00:00Z",
            "1998-02-01T00:00:00Z",
            { "1997-12-02 09:00 -05:00", "1997-12-09 09:00 -05:00", "1997-12-16 09:00 -05:00",
                "1997-12-23 09:00 -05:00" } },
        RfcExample { "EveryOtherWeekForever", ny0902, { "RRULE:FREQ=WEEKLY;INTERVAL=2;WKST=SU" },
            "1997-12-01T00:00:00Z", "1998-02-01T00:00:00Z",
            { "1997-12-09 09:00 -05:00", "1997-12-23 09:00 -05:00", "1998-01-06 09:00 -05:00",
                "1998-01-20 09:00 -05:00" } },
        RfcExample { "TuesdayAndThursdayForFiveWeeksUntil", ny0902,
            { "RRULE:FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH" }, "1997-09-01T00:00:00Z",
            "1998-01-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-04 09:00 -04:00", "1997-09-09 09:00 -04:00",
                "1997-09-11 09:00 -04:00", "1997-09-16 09:00 -04:00", "1997-09-18 09:00 -04:00",
                "1997-09-23 09:00 -04:00", "1997-09-25 09:00 -04:00", "1997-09-30 09:00 -04:00",
                "1997-10-02 09:00 -04:00" } },
        RfcExample { "TuesdayAndThursdayForFiveWeeksCount", ny0902,
            { "RRULE:FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH" }, "1997-09-01T00:00:00Z", "1998-01-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-04 09:00 -04:00", "1997-09-09 09:00 -04:00",
                "1997-09-11 09:00 -04:00", "1997-09-16 09:00 -04:00", "1997-09-18 09:00 -04:00",
                "1997-09-23 09:00 -04:00", "1997-09-25 09:00 -04:00", "1997-09-30 09:00 -04:00",
                "1997-10-02 09:00 -04:00" } },
        RfcExample { "EveryOtherWeekMondayWednesdayFridayUntil", "DTSTART;TZID=America/New_York:19970901T090000",
            { "RRULE:FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR" }, "1997-09-01T00:00:00Z",
            "1998-01-01T00:00:00Z",
            { "1997-09-01 09:00 -04:00", "1997-09-03 09:00 -04:00", "1997-09-05 09:00 -04:00",
                "1997-09-15 09:00 -04:00", "1997-09-17 09:00 -04:00", "1997-09-19 09:00 -04:00",
                "1997-09-29 09:00 -04:00", "1997-10-01 09:00 -04:00", "1997-10-03 09:00 -04:00",
                "1997-10-13 09:00 -04:00", "1997-10-15 09:00 -04:00", "1997-10-17 09:00 -04:00",
                "1997-10-27 09:00 -05:00", "1997-10-29 09:00 -05:00", "1997-10-31 09:00 -05:00",
                "1997-11-10 09:00 -05:00", "1997-11-12 09:00 -05:00", "1997-11-14 09:00 -05:00",
                "1997-11-24 09:00 -05:00", "1997-11-26 09:00 -05:00", "1997-11-28 09:00 -05:00",
                "1997-12-08 09:00 -05:00", "1997-12-10 09:00 -05:00", "1997-12-12 09:00 -05:00",
                "1997-12-22 09:00 -05:00" } },
        RfcExample { "EveryOtherWeekTuesdayAndThursdayEightTimes", ny0902,
            { "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH" }, "1997-09-01T00:00:00Z",
            "1998-01-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-04 09:00 -04:00", "1997-09-16 09:00 -04:00",
                "1997-09-18 09:00 -04:00", "1997-09-30 09:00 -04:00", "1997-10-02 09:00 -04:00",
                "1997-10-14 09:00 -04:00", "1997-10-16 09:00 -04:00" } },
        RfcExample { "MonthlyFirstFridayTenTimes", "DTSTART;TZID=America/New_York:19970905T090000",
            { "RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=1FR" }, "1997-09-01T00:00:00Z", "1999-01-01T00:00:00Z",
            { "1997-09-05 09:00 -04:00", "1997-10-03 09:00 -04:00", "1997-11-07 09:00 -05:00",
                "1997-12-05 09:00 -05:00", "1998-01-02 09:00 -05:00", "1998-02-06 09:00 -05:00",
                "1998-03-06 09:00 -05:00", "1998-04-03 09:00 -05:00", "1998-05-01 09:00 -04:00",
                "1998-06-05 09:00 -04:00" } },
        RfcExample { "MonthlyFirstFridayUntil", "DTSTART;TZID=America/New_York:19970905T090000",
            { "RRULE:FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR" }, "1997-09-01T00:00:00Z", "1999-01-01T00:00:00Z",
            { "1997-09-05 09:00 -04:00", "1997-10-03 09:00 -04:00", "1997-11-07 09:00 -05:00",
                "1997-12-05 09:00 -05:00" } },
        RfcExample { "EveryOtherMonthFirstAndLastSunday", "DTSTART;TZID=America/New_York:19970907T090000",
            { "RRULE:FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU" }, "1997-09-01T00:00:00Z", "1999-01-01T00:00:00Z",
            { "1997-09-07 09:00 -04:00", "1997-09-28 09:00 -04:00", "1997-11-02 09:00 -05:00",
                "1997-11-30 09:00 -05:00", "1998-01-04 09:00 -05:00", "1998-01-25 09:00 -05:00",
                "1998-03-01 09:00 -05:00", "1998-03-29 09:00 -05:00", "1998-05-03 09:00 -04:00",
                "1998-05-31 09:00 -04:00" } },
        RfcExample { "MonthlySecondToLastMonday", "DTSTART;TZID=America/New_York:19970922T090000",
            { "RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=-2MO" }, "1997-09-01T00:00:00Z", "1999-01-01T00:00:00Z",
            { "1997-09-22 09:00 -04:00", "1997-10-20 09:00 -04:00", "1997-11-17 09:00 -05:00",
                "1997-12-22 09:00 -05:00", "1998-01-19 09:00 -05:00", "1998-02-16 09:00 -05:00" } },
        RfcExample { "MonthlyThirdToLastDay", "DTSTART;TZID=America/New_York:19970928T090000",
            { "RRULE:FREQ=MONTHLY;BYMONTHDAY=-3" }, "1997-09-01T00:00:00Z", "1998-03-01T00:00:00Z",
            { "1997-09-28 09:00 -04:00", "1997-10-29 09:00 -05:00", "1997-11-28 09:00 -05:00",
                "1997-12-29 09:00 -05:00", "1998-01-29 09:00 -05:00", "1998-02-26 09:00 -05:00" } },
        RfcExample { "MonthlySecondAndFifteenth", ny0902, { "RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15" },
            "1997-09-01T00:00:00Z", "1999-01-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-15 09:00 -04:00", "1997-10-02 09:00 -04:00",
                "1997-10-15 09:00 -04:00", "1997-11-02 09:00 -05:00", "1997-11-15 09:00 -05:00",
                "1997-12-02 09:00 -05:00", "1997-12-15 09:00 -05:00", "1998-01-02 09:00 -05:00",
                "1998-01-15 09:00 -05:00" } },
        RfcExample { "MonthlyFirstAndLastDay", "DTSTART;TZID=America/New_York:19970930T090000",
            { "RRULE:FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1" }, "1997-09-01T00:00:00Z", "1999-01-01T00:00:00Z",
            { "1997-09-30 09:00 -04:00", "1997-10-01 09:00 -04:00", "1997-10-31 09:00 -05:00",
                "1997-11-01 09:00 -05:00", "1997-11-30 09:00 -05:00", "1997-12-01 09:00 -05:00",
                "1997-12-31 09:00 -05:00", "1998-01-01 09:00 -05:00", "1998-01-31 09:00 -05:00",
                "1998-02-01 09:00 -05:00" } },
        RfcExample { "EveryEighteenMonthsTenthToFifteenth", "DTSTART;TZID=America/New_York:19970910T090000",
            { "RRULE:FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15" }, "1997-09-01T00:00:00Z",
            "2001-01-01T00:00:00Z",
            { "1997-09-10 09:00 -04:00", "1997-09-11 09:00 -04:00", "1997-09-12 09:00 -04:00",
                "1997-09-13 09:00 -04:00", "1997-09-14 09:00 -04:00", "1997-09-15 09:00 -04:00",
                "1999-03-10 09:00 -05:00", "1999-03-11 09:00 -05:00", "1999-03-12 09:00 -05:00",
                "1999-03-13 09:00 -05:00" } },
        RfcExample { "EveryTuesdayEveryOtherMonth", ny0902, { "RRULE:FREQ=MONTHLY;INTERVAL=2;BYDAY=TU" },
            "1997-09-01T00:00:00Z", "1998-04-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-09 09:00 -04:00", "1997-09-16 09:00 -04:00",
                "1997-09-23 09:00 -04:00", "1997-09-30 09:00 -04:00", "1997-11-04 09:00 -05:00",
                "1997-11-11 09:00 -05:00", "1997-11-18 09:00 -05:00", "1997-11-25 09:00 -05:00",
                "1998-01-06 09:00 -05:00", "1998-01-13 09:00 -05:00", "1998-01-20 09:00 -05:00",
                "1998-01-27 09:00 -05:00", "1998-03-03 09:00 -05:00", "1998-03-10 09:00 -05:00",
                "1998-03-17 09:00 -05:00", "1998-03-24 09:00 -05:00", "1998-03-31 09:00 -05:00" } },
        RfcExample { "YearlyInJuneAndJuly", "DTSTART;TZID=America/New_York:19970610T090000",
            { "RRULE:FREQ=YEARLY;COUNT=10;BYMONTH=6,7" }, "1997-01-01T00:00:00Z", "2005-01-01T00:00:00Z",
            { "1997-06-10 09:00 -04:00", "1997-07-10 09:00 -04:00", "1998-06-10 09:00 -04:00",
                "1998-07-10 09:00 -04:00", "1999-06-10 09:00 -04:00", "1999-07-10 09:00 -04:00",
                "2000-06-10 09:00 -04:00", "2000-07-10 09:00 -04:00", "2001-06-10 09:00 -04:00",
                "2001-07-10 09:00 -04:00" } },
        RfcExample { "EveryOtherYearJanuaryFebruaryMarch", "DTSTART;TZID=America/New_York:19970310T090000",
            { "RRULE:FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3" }, "1997-01-01T00:00:00Z", "2005-01-01T00:00:00Z",
            { "1997-03-10 09:00 -05:00", "1999-01-10 09:00 -05:00", "1999-02-10 09:00 -05:00",
                "1999-03-10 09:00 -05:00", "2001-01-10 09:00 -05:00", "2001-02-10 09:00 -05:00",
                "2001-03-10 09:00 -05:00", "2003-01-10 09:00 -05:00", "2003-02-10 09:00 -05:00",
                "2003-03-10 09:00 -05:00" } },
        RfcExample { "EveryThirdYearOnYearDays", "DTSTART;TZID=America/New_York:19970101T090000",
            { "RRULE:FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200" }, "1997-01-01T00:00:00Z",
            "2010-01-01T00:00:00Z",
            { "1997-01-01 09:00 -05:00", "1997-04-10 09:00 -04:00", "1997-07-19 09:00 -04:00",
                "2000-01-01 09:00 -05:00", "2000-04-09 09:00 -04:00", "2000-07-18 09:00 -04:00",
                "2003-01-01 09:00 -05:00", "2003-04-10 09:00 -04:00", "2003-07-19 09:00 -04:00",
                "2006-01-01 09:00 -05:00" } },
        RfcExample { "EveryTwentiethMonday", "DTSTART;TZID=America/New_York:19970519T090000",
            { "RRULE:FREQ=YEARLY;BYDAY=20MO" }, "1997-01-01T00:00:00Z", "2000-01-01T00:00:00Z",
            { "1997-05-19 09:00 -04:00", "1998-05-18 09:00 -04:00", "1999-05-17 09:00 -04:00" } },
        RfcExample { "MondayOfWeekTwenty", "DTSTART;TZID=America/New_York:19970512T090000",
            { "RRULE:FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO" }, "1997-01-01T00:00:00Z", "2000-01-01T00:00:00Z",
            { "1997-05-12 09:00 -04:00", "1998-05-11 09:00 -04:00", "1999-05-17 09:00 -04:00" } },
        RfcExample { "EveryThursdayInMarch", "DTSTART;TZID=America/New_York:19970313T090000",
            { "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=TH" }, "1997-01-01T00:00:00Z", "2000-01-01T00:00:00Z",
            { "1997-03-13 09:00 -05:00", "1997-03-20 09:00 -05:00", "1997-03-27 09:00 -05:00",
                "1998-03-05 09:00 -05:00", "1998-03-12 09:00 -05:00", "1998-03-19 09:00 -05:00",
                "1998-03-26 09:00 -05:00", "1999-03-04 09:00 -05:00", "1999-03-11 09:00 -05:00",
                "1999-03-18 09:00 -05:00", "1999-03-25 09:00 -05:00" } },
        RfcExample { "EveryThursdayInSummer", "DTSTART;TZID=America/New_York:19970605T090000",
            { "RRULE:FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8" }, "1997-01-01T00:00:00Z", "1998-01-01T00:00:00Z",
            { "1997-06-05 09:00 -04:00", "1997-06-12 09:00 -04:00", "1997-06-19 09:00 -04:00",
                "1997-06-26 09:00 -04:00", "1997-07-03 09:00 -04:00", "1997-07-10 09:00 -04:00",
                "1997-07-17 09:00 -04:00", "1997-07-24 09:00 -04:00", "1997-07-31 09:00 -04:00",
                "1997-08-07 09:00 -04:00", "1997-08-14 09:00 -04:00", "1997-08-21 09:00 -04:00",
                "1997-08-28 09:00 -04:00" } },
        RfcExample { "EveryFridayTheThirteenth", ny0902,
            { "EXDATE;TZID=America/New_York:19970902T090000", "RRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13" },
            "1997-01-01T00:00:00Z", "2001-01-01T00:00:00Z",
            { "1998-02-13 09:00 -05:00", "1998-03-13 09:00 -05:00", "1998-11-13 09:00 -05:00",
                "1999-08-13 09:00 -04:00", "2000-10-13 09:00 -04:00" } },
        // The same rule without the RFC's EXDATE: DTSTART is always the first instance, which
        // is why the RFC excludes it there.
        RfcExample { "DtstartIsTheFirstInstanceEvenOffTheRule", ny0902, { "RRULE:FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13" },
            "1997-01-01T00:00:00Z", "1998-03-01T00:00:00Z", { "1997-09-02 09:00 -04:00", "1998-02-13 09:00 -05:00" } },
        RfcExample { "FirstSaturdayAfterFirstSunday", "DTSTART;TZID=America/New_York:19970913T090000",
            { "RRULE:FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13" }, "1997-09-01T00:00:00Z",
            "1998-07-01T00:00:00Z",
            { "1997-09-13 09:00 -04:00", "1997-10-11 09:00 -04:00", "1997-11-08 09:00 -05:00",
                "1997-12-13 09:00 -05:00", "1998-01-10 09:00 -05:00", "1998-02-07 09:00 -05:00",
                "1998-03-07 09:00 -05:00", "1998-04-11 09:00 -04:00", "1998-05-09 09:00 -04:00",
                "1998-06-13 09:00 -04:00" } },
        RfcExample { "ElectionDayEveryFourYears", "DTSTART;TZID=America/New_York:19961105T090000",
            { "RRULE:FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8" }, "1996-01-01T00:00:00Z",
            "2005-01-01T00:00:00Z",
            { "1996-11-05 09:00 -05:00", "2000-11-07 09:00 -05:00", "2004-11-02 09:00 -05:00" } },
        RfcExample { "ThirdTuesdayWednesdayOrThursday", "DTSTART;TZID=America/New_York:19970904T090000",
            { "RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3" }, "1997-09-01T00:00:00Z", "1999-01-01T00:00:00Z",
            { "1997-09-04 09:00 -04:00", "1997-10-07 09:00 -04:00", "1997-11-06 09:00 -05:00" } },
        RfcExample { "SecondToLastWeekday", "DTSTART;TZID=America/New_York:19970929T090000",
            { "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2" }, "1997-09-01T00:00:00Z", "1998-04-01T00:00:00Z",
            { "1997-09-29 09:00 -04:00", "1997-10-30 09:00 -05:00", "1997-11-27 09:00 -05:00",
                "1997-12-30 09:00 -05:00", "1998-01-29 09:00 -05:00", "1998-02-26 09:00 -05:00",
                "1998-03-30 09:00 -05:00" } },
        // With the erratum's UNTIL (21:00Z, 17:00 EDT); the printed 17:00Z would end at 13:00 EDT.
        RfcExample { "EveryThreeHoursNineToFive", ny0902, { "RRULE:FREQ=HOURLY;INTERVAL=3;UNTIL=19970902T210000Z" },
            "1997-09-01T00:00:00Z", "1998-01-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-02 12:00 -04:00", "1997-09-02 15:00 -04:00" } },
        RfcExample { "EveryFifteenMinutesSixTimes", ny0902, { "RRULE:FREQ=MINUTELY;INTERVAL=15;COUNT=6" },
            "1997-09-01T00:00:00Z", "1998-01-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-02 09:15 -04:00", "1997-09-02 09:30 -04:00",
                "1997-09-02 09:45 -04:00", "1997-09-02 10:00 -04:00", "1997-09-02 10:15 -04:00" } },
        RfcExample { "EveryHourAndAHalfFourTimes", ny0902, { "RRULE:FREQ=MINUTELY;INTERVAL=90;COUNT=4" },
            "1997-09-01T00:00:00Z", "1998-01-01T00:00:00Z",
            { "1997-09-02 09:00 -04:00", "1997-09-02 10:30 -04:00", "1997-09-02 12:00 -04:00",
                "1997-09-02 13:30 -04:00" } },
        RfcExample { "EveryTwentyMinutesDailyForm", ny0902,
            { "RRULE:FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40" }, "1997-09-02T20:00:00Z",
            "1997-09-03T13:30:00Z",
            { "1997-09-02 16:00 -04:00", "1997-09-02 16:20 -04:00", "1997-09-02 16:40 -04:00",
                "1997-09-03 09:00 -04:00", "1997-09-03 09:20 -04:00" } },
        RfcExample { "EveryTwentyMinutesMinutelyForm", ny0902,
            { "RRULE:FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16" }, "1997-09-02T20:00:00Z",
            "1997-09-03T13:30:00Z",
            { "1997-09-02 16:00 -04:00", "1997-09-02 16:20 -04:00", "1997-09-02 16:40 -04:00",
                "1997-09-03 09:00 -04:00", "1997-09-03 09:20 -04:00" } },
        RfcExample { "WeekStartMonday", "DTSTART;TZID=America/New_York:19970805T090000",
            { "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO" }, "1997-08-01T00:00:00Z",
            "1998-01-01T00:00:00Z",
            { "1997-08-05 09:00 -04:00", "1997-08-10 09:00 -04:00", "1997-08-19 09:00 -04:00",
                "1997-08-24 09:00 -04:00" } },
        RfcExample { "WeekStartSunday", "DTSTART;TZID=America/New_York:19970805T090000",
            { "RRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU" }, "1997-08-01T00:00:00Z",
            "1998-01-01T00:00:00Z",
            { "1997-08-05 09:00 -04:00", "1997-08-17 09:00 -04:00", "1997-08-19 09:00 -04:00",
                "1997-08-31 09:00 -04:00" } },
        RfcExample { "InvalidDatesAreSkippedNotCounted", "DTSTART;TZID=America/New_York:20070115T090000",
            { "RRULE:FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5" }, "2007-01-01T00:00:00Z", "2008-01-01T00:00:00Z",
            { "2007-01-15 09:00 -05:00", "2007-01-30 09:00 -05:00", "2007-02-15 09:00 -05:00",
                "2007-03-15 09:00 -04:00", "2007-03-30 09:00 -04:00" } }),
    [](const ::testing::TestParamInfo<RfcExample>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// What real feeds carry beyond the RFC's examples, each with the days a subset of the
// standard gets wrong. Lines are "start / end" on the wall clock of `zone`, worked out by
// hand from a printed calendar; the program's own zone is Europe/Berlin here.
struct FeedCase
{
    // Printed by PrintTo and used as the generated test name, so it must be unique and limited to
    // letters, digits and underscores.
    const char* name;
    // Everything between the VCALENDAR lines, events and VTIMEZONE blocks alike, in feed order.
    // The Sydney case puts its block after the event that uses it.
    std::vector<const char*> lines; // the calendar's content
    // Window start. Most cases pick a local midnight in Berlin, e.g. 2026-03-01T23:00:00Z is 00:00
    // on 2 March at +01:00.
    const char* from; // UTC
    // Window end, also in UTC. In OverridesMoveInstancesInAndOut it leaves 30 March outside, so
    // the 9 March instance that moved there does not appear.
    const char* to;
    // The zone both ends are printed in, which need not be the event's zone. The Fictitious case
    // prints in UTC, and the Sydney case shows 8 April 09:00 at +10:00, which is 23:00 UTC on the
    // 7th.
    const char* zone;
    // Lines are "start / end" in the order occurrences returns them, which follows the items
    // rather than time. The override on the 11th comes after the master's 23rd, and each old
    // rule's instances stay together.
    std::vector<std::string> expected;
};

// Same role as the RfcExample overload: a failing case prints as its name.
void PrintTo(const FeedCase& feedCase, std::ostream* out)
{
    *out << feedCase.name;
}

// No state of its own; GetParam() drives each case.
class FeedCases : public ::testing::TestWithParam<FeedCase>
{
};

// Unlike GiveTheRfcInstances, it calls parse and occurrences itself and prints the ends as well.
// Lengths from DTEND, DURATION, periods, all-day dates and overrides are therefore checked along
// with the starts.
TEST_P(FeedCases, GiveTheseOccurrences)
{
    const FeedCase& c = GetParam();
    // VERSION:2.0 is added at the top, and the case lines follow exactly as given, so a VTIMEZONE
    // may come before or after the events.
    QString feed = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
    for (const char* line : c.lines)
        feed += QString::fromUtf8(line) + QStringLiteral("\r\n");
    feed += QStringLiteral("END:VCALENDAR\r\n");
    // items must outlive the occurrences below, which point back into it.
    const std::vector<ICSFeed::Item> items = ICSFeed::parse(feed);
    std::vector<std::string> lines;
    // The window goes in as UTC instants, and both ends of each occurrence are rendered on
    // c.zone's wall clock. In ExtraDatesInEveryForm, the period 19970720T123000Z/PT3H runs from
    // 08:30 to 11:30 at -04:00, while the RDATE on 14 July takes the event's own hour-long length.
    for (const ICSFeed::Occurrence& occurrence : ICSFeed::occurrences(items, utc(c.from), utc(c.to)))
        lines.push_back(wallText(occurrence.start, c.zone) + " / " + wallText(occurrence.end, c.zone));
    // A missing, extra or reordered occurrence fails this whole-list comparison.
    EXPECT_EQ(lines, c.expected);
}

// Registers the feed cases the same way. The first window, 2026-03-05T23:00Z to 2026-03-13T23:00Z,
// runs from the midnight that starts Friday 6 March to the midnight that ends Friday 13 March. In
// OldOpenRulesStillReachTheWindow, 2026 starts on day 20,454 after 1 January 1970, so day 20,529,
// the last of COUNT=20530, is 17 March (20,454 + 31 + 28 + 16), and the 18th and 19th stay empty.
// In AllDayEndsAtTheNextMidnight, the fair's P1D reaches 26 October 00:00 at +01:00, 25 hours
// after its start.
INSTANTIATE_TEST_SUITE_P(IcsRecurrenceTest, FeedCases,
    ::testing::Values(
        // Weekdays only: Friday 6 March 2026, then Monday 9 to Friday 13.
        FeedCase { "DailyOnWeekdaysOnly",
            { "BEGIN:VEVENT", "UID:school-run", "DTSTART;TZID=Europe/Berlin:20260306T073000",
                "DTEND;TZID=Europe/Berlin:20260306T080000", "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "END:VEVENT" },
            "2026-03-05T23:00:00Z", "2026-03-13T23:00:00Z", "Europe/Berlin",
            { "2026-03-06 07:30 +01:00 / 2026-03-06 08:00 +01:00", "2026-03-09 07:30 +01:00 / 2026-03-09 08:00 +01:00",
                "2026-03-10 07:30 +01:00 / 2026-03-10 08:00 +01:00",
                "2026-03-11 07:30 +01:00 / 2026-03-11 08:00 +01:00",
                "2026-03-12 07:30 +01:00 / 2026-03-12 08:00 +01:00",
                "2026-03-13 07:30 +01:00 / 2026-03-13 08:00 +01:00" } },
        // First and third Monday: 1 January 2026 is a Thursday, 1 February and 1 March Sundays.
        FeedCase { "MonthlyFirstAndThirdMonday",
            { "BEGIN:VEVENT", "UID:club", "DTSTART;TZID=Europe/Berlin:20260105T190000", "DURATION:PT2H",
                "RRULE:FREQ=MONTHLY;BYDAY=1MO,3MO", "END:VEVENT" },
            "2025-12-31T23:00:00Z", "2026-03-31T22:00:00Z", "Europe/Berlin",
            { "2026-01-05 19:00 +01:00 / 2026-01-05 21:00 +01:00", "2026-01-19 19:00 +01:00 / 2026-01-19 21:00 +01:00",
                "2026-02-02 19:00 +01:00 / 2026-02-02 21:00 +01:00",
                "2026-02-16 19:00 +01:00 / 2026-02-16 21:00 +01:00",
                "2026-03-02 19:00 +01:00 / 2026-03-02 21:00 +01:00",
                "2026-03-16 19:00 +01:00 / 2026-03-16 21:00 +01:00" } },
        // Thanksgiving: 28 November 2024, 27 November 2025, 26 November 2026, never the 28th again.
        FeedCase { "YearlyFourthThursdayOfNovember",
            { "BEGIN:VEVENT", "UID:thanksgiving", "DTSTART;VALUE=DATE:20241128", "DTEND;VALUE=DATE:20241129",
                "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "END:VEVENT" },
            "2024-01-01T00:00:00Z", "2027-01-01T00:00:00Z", "Europe/Berlin",
            { "2024-11-28 00:00 +01:00 / 2024-11-29 00:00 +01:00", "2025-11-27 00:00 +01:00 / 2025-11-28 00:00 +01:00",
                "2026-11-26 00:00 +01:00 / 2026-11-27 00:00 +01:00" } },
        // The last Sunday of March is also the day summer time starts in Berlin.
        FeedCase { "YearlyLastSundayOfMarch",
            { "BEGIN:VEVENT", "UID:clocks", "DTSTART;TZID=Europe/Berlin:20240331T100000",
                "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "END:VEVENT" },
            "2024-01-01T00:00:00Z", "2027-01-01T00:00:00Z", "Europe/Berlin",
            { "2024-03-31 10:00 +02:00 / 2024-03-31 10:00 +02:00", "2025-03-30 10:00 +02:00 / 2025-03-30 10:00 +02:00",
                "2026-03-29 10:00 +02:00 / 2026-03-29 10:00 +02:00" } },
        // A leap-day birthday: no instance in common years, 29 February again in leap years.
        FeedCase { "YearlyOnTheLeapDay",
            { "BEGIN:VEVENT", "UID:leap", "DTSTART;VALUE=DATE:20240229", "RRULE:FREQ=YEARLY", "END:VEVENT" },
            "2024-01-01T00:00:00Z", "2033-01-01T00:00:00Z", "Europe/Berlin",
            { "2024-02-29 00:00 +01:00 / 2024-03-01 00:00 +01:00", "2028-02-29 00:00 +01:00 / 2028-03-01 00:00 +01:00",
                "2032-02-29 00:00 +01:00 / 2032-03-01 00:00 +01:00" } },
        // RFC 5545's RDATE forms beside an EXDATE: 14 July in New York time and in UTC are one
        // instant (one occurrence); a period brings its own length; 8 July is excluded.
        FeedCase { "ExtraDatesInEveryForm",
            { "BEGIN:VEVENT", "UID:rdate", "DTSTART;TZID=America/New_York:19970701T083000",
                "DTEND;TZID=America/New_York:19970701T093000", "RRULE:FREQ=WEEKLY;COUNT=3",
                "RDATE;TZID=America/New_York:19970714T083000", "RDATE:19970714T123000Z",
                "RDATE;VALUE=PERIOD:19970720T123000Z/PT3H,19970722T150000Z/19970722T160000Z",
                "EXDATE;TZID=America/New_York:19970708T083000", "END:VEVENT" },
            "1997-07-01T00:00:00Z", "1997-08-01T00:00:00Z", "America/New_York",
            { "1997-07-01 08:30 -04:00 / 1997-07-01 09:30 -04:00", "1997-07-14 08:30 -04:00 / 1997-07-14 09:30 -04:00",
                "1997-07-15 08:30 -04:00 / 1997-07-15 09:30 -04:00",
                "1997-07-20 08:30 -04:00 / 1997-07-20 11:30 -04:00",
                "1997-07-22 11:00 -04:00 / 1997-07-22 12:00 -04:00" } },
        // The RFC's holiday list as dates after DTSTART's New Year, one excluded by a date EXDATE.
        FeedCase { "ExtraDatesAsDays",
            { "BEGIN:VEVENT", "UID:holidays", "DTSTART;VALUE=DATE:19970101",
                "RDATE;VALUE=DATE:19970120,19970217,19970421,19970526,19970704,19970901,19971014,19971128,19971129,"
                "19971225",
                "EXDATE;VALUE=DATE:19971129", "END:VEVENT" },
            "1997-01-01T00:00:00Z", "1998-01-01T00:00:00Z", "Europe/Berlin",
            { "1997-01-01 00:00 +01:00 / 1997-01-02 00:00 +01:00", "1997-01-20 00:00 +01:00 / 1997-01-21 00:00 +01:00",
                "1997-02-17 00:00 +01:00 / 1997-02-18 00:00 +01:00",
                "1997-04-21 00:00 +02:00 / 1997-04-22 00:00 +02:00",
                "1997-05-26 00:00 +02:00 / 1997-05-27 00:00 +02:00",
                "1997-07-04 00:00 +02:00 / 1997-07-05 00:00 +02:00",
                "1997-09-01 00:00 +02:00 / 1997-09-02 00:00 +02:00",
                "1997-10-14 00:00 +02:00 / 1997-10-15 00:00 +02:00",
                "1997-11-28 00:00 +01:00 / 1997-11-29 00:00 +01:00",
                "1997-12-25 00:00 +01:00 / 1997-12-26 00:00 +01:00" } },
        // Mondays at 09:00 from 2 March 2026: the 2nd is cancelled (its RECURRENCE-ID in UTC),
        // the 9th moves out of the window to the 30th, the 16th moves in to Wednesday the 11th
        // at 14:00, the 23rd stays.
        FeedCase { "OverridesMoveInstancesInAndOut",
            { "BEGIN:VEVENT", "UID:standup", "DTSTART;TZID=Europe/Berlin:20260302T090000",
                "DTEND;TZID=Europe/Berlin:20260302T093000", "RRULE:FREQ=WEEKLY;BYDAY=MO", "END:VEVENT", "BEGIN:VEVENT",
                "UID:standup", "RECURRENCE-ID:20260302T080000Z", "STATUS:CANCELLED",
                "DTSTART;TZID=Europe/Berlin:20260302T090000", "END:VEVENT", "BEGIN:VEVENT", "UID:standup",
                "RECURRENCE-ID;TZID=Europe/Berlin:20260309T090000", "DTSTART;TZID=Europe/Berlin:20260330T090000",
                "DTEND;TZID=Europe/Berlin:20260330T093000", "END:VEVENT", "BEGIN:VEVENT", "UID:standup",
                "RECURRENCE-ID;TZID=Europe/Berlin:20260316T090000", "DTSTART;TZID=Europe/Berlin:20260311T140000",
                "DTEND;TZID=Europe/Berlin:20260311T150000", "END:VEVENT" },
            "2026-03-01T23:00:00Z", "2026-03-27T23:00:00Z", "Europe/Berlin",
            { "2026-03-23 09:00 +01:00 / 2026-03-23 09:30 +01:00",
                "2026-03-11 14:00 +01:00 / 2026-03-11 15:00 +01:00" } },
        // RFC 5545's "Fictitious" zone, known only from its VTIMEZONE: summer time until 1997,
        // none from 1998 on. 09:00 is 13:00 UTC in July 1997, 14:00 UTC after.
        FeedCase { "ZoneOnlyFromItsBlock",
            { "BEGIN:VTIMEZONE", "TZID:Fictitious", "LAST-MODIFIED:19870101T000000Z", "BEGIN:STANDARD",
                "DTSTART:19671029T020000", "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10", "TZOFFSETFROM:-0400",
                "TZOFFSETTO:-0500", "TZNAME:EST", "END:STANDARD", "BEGIN:DAYLIGHT", "DTSTART:19870405T020000",
                "RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=4;UNTIL=19980404T070000Z", "TZOFFSETFROM:-0500",
                "TZOFFSETTO:-0400", "TZNAME:EDT", "END:DAYLIGHT", "END:VTIMEZONE", "BEGIN:VEVENT", "UID:fictitious",
                "DTSTART;TZID=Fictitious:19970706T090000", "RRULE:FREQ=YEARLY;COUNT=3", "END:VEVENT" },
            "1997-01-01T00:00:00Z", "2000-01-01T00:00:00Z", "UTC",
            { "1997-07-06 13:00 +00:00 / 1997-07-06 13:00 +00:00", "1998-07-06 14:00 +00:00 / 1998-07-06 14:00 +00:00",
                "1999-07-06 14:00 +00:00 / 1999-07-06 14:00 +00:00" } },
        // Outlook's Windows name for Sydney, defined by its block after the event: summer
        // time (+11:00) ends on Sunday 5 April 2026.
        FeedCase { "WindowsZoneNameFromItsBlock",
            { "BEGIN:VEVENT", "UID:sydney", "DTSTART;TZID=AUS Eastern Standard Time:20260401T090000",
                "DTEND;TZID=AUS Eastern Standard Time:20260401T100000", "RRULE:FREQ=WEEKLY;COUNT=2", "END:VEVENT",
                "BEGIN:VTIMEZONE", "TZID:AUS Eastern Standard Time", "BEGIN:STANDARD", "DTSTART:16010101T030000",
                "TZOFFSETFROM:+1100", "TZOFFSETTO:+1000", "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=4",
                "END:STANDARD", "BEGIN:DAYLIGHT", "DTSTART:16010101T020000", "TZOFFSETFROM:+1000", "TZOFFSETTO:+1100",
                "RRULE:FREQ=YEARLY;INTERVAL=1;BYDAY=1SU;BYMONTH=10", "END:DAYLIGHT", "END:VTIMEZONE" },
            "2026-03-01T00:00:00Z", "2026-05-01T00:00:00Z", "Australia/Sydney",
            { "2026-04-01 09:00 +11:00 / 2026-04-01 10:00 +11:00",
                "2026-04-08 09:00 +10:00 / 2026-04-08 10:00 +10:00" } },
        // Sunday 29 March 2026 has 23 hours in Berlin, Sunday 25 October 25: each all-day
        // occurrence ends at the next local midnight, not 86,400 seconds later.
        FeedCase { "AllDayEndsAtTheNextMidnight",
            { "BEGIN:VEVENT", "UID:camp", "DTSTART;VALUE=DATE:20260322", "DTEND;VALUE=DATE:20260323",
                "RRULE:FREQ=WEEKLY;COUNT=3", "END:VEVENT", "BEGIN:VEVENT", "UID:fair", "DTSTART;VALUE=DATE:20261025",
                "DURATION:P1D", "END:VEVENT", "BEGIN:VEVENT", "UID:trip", "DTSTART;VALUE=DATE:20261024", "END:VEVENT" },
            "2026-03-01T00:00:00Z", "2026-12-01T00:00:00Z", "Europe/Berlin",
            { "2026-03-22 00:00 +01:00 / 2026-03-23 00:00 +01:00", "2026-03-29 00:00 +01:00 / 2026-03-30 00:00 +02:00",
                "2026-04-05 00:00 +02:00 / 2026-04-06 00:00 +02:00",
                "2026-10-25 00:00 +02:00 / 2026-10-26 00:00 +01:00",
                "2026-10-24 00:00 +02:00 / 2026-10-25 00:00 +02:00" } },
        // Rules that began long ago still reach today: weekly since Monday 5 January 1970,
        // yearly since 1800, and daily since 1970 for 20,530 days (to 17 March 2026).
        FeedCase { "OldOpenRulesStillReachTheWindow",
            { "BEGIN:VEVENT", "UID:weekly", "DTSTART;TZID=Europe/Berlin:19700105T090000", "RRULE:FREQ=WEEKLY",
                "END:VEVENT", "BEGIN:VEVENT", "UID:yearly", "DTSTART;VALUE=DATE:18000316", "RRULE:FREQ=YEARLY",
                "END:VEVENT", "BEGIN:VEVENT", "UID:counted", "DTSTART;TZID=Europe/Berlin:19700101T120000",
                "RRULE:FREQ=DAILY;COUNT=20530", "END:VEVENT" },
            "2026-03-14T23:00:00Z", "2026-03-19T23:00:00Z", "Europe/Berlin",
            { "2026-03-16 09:00 +01:00 / 2026-03-16 09:00 +01:00", "2026-03-16 00:00 +01:00 / 2026-03-17 00:00 +01:00",
                "2026-03-15 12:00 +01:00 / 2026-03-15 12:00 +01:00",
                "2026-03-16 12:00 +01:00 / 2026-03-16 12:00 +01:00",
                "2026-03-17 12:00 +01:00 / 2026-03-17 12:00 +01:00" } },
        // 02:30 does not exist on 29 March 2026 in Berlin (the program's rule: 03:00) and
        // happens twice on 25 October (the first, still +02:00).
        FeedCase { "ClockChangesFollowTheProgramsRule",
            { "BEGIN:VEVENT", "UID:spring", "DTSTART;TZID=Europe/Berlin:20260315T023000", "RRULE:FREQ=WEEKLY;COUNT=4",
                "END:VEVENT", "BEGIN:VEVENT", "UID:autumn", "DTSTART;TZID=Europe/Berlin:20261018T023000",
                "RRULE:FREQ=WEEKLY;COUNT=3", "END:VEVENT" },
            "2026-03-01T00:00:00Z", "2026-12-01T00:00:00Z", "Europe/Berlin",
            { "2026-03-15 02:30 +01:00 / 2026-03-15 02:30 +01:00", "2026-03-22 02:30 +01:00 / 2026-03-22 02:30 +01:00",
                "2026-03-29 03:00 +02:00 / 2026-03-29 03:00 +02:00",
                "2026-04-05 02:30 +02:00 / 2026-04-05 02:30 +02:00",
                "2026-10-18 02:30 +02:00 / 2026-10-18 02:30 +02:00",
                "2026-10-25 02:30 +02:00 / 2026-10-25 02:30 +02:00",
                "2026-11-01 02:30 +01:00 / 2026-11-01 02:30 +01:00" } }),
    [](const ::testing::TestParamInfo<FeedCase>& info) { return std::string(info.param.name); });

} // namespace
