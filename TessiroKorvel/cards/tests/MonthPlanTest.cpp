/*
 * Exercises MonthPlan::make, which turns a DashSnapshot, a month offset and a LocalCalendar into a
 * month grid. The grid holds week rows of seven day cells, month and weekday names, event bars
 * spread across each week, and a legend of calendar sources. Helpers build New York events and
 * snapshots, and barsOf gathers one event's bars from every week. The tests cover grid shape
 * across zones, locales and clock changes, bar columns and wording, privacy, the legend, the
 * fallback to the coming days' events, lane packing through assignLanes, and per-day colours from
 * dayColors.
 */
#include "TessiroKorvel/cards/MonthPlan.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Shared calendar for most tests. Moments built with on() are New York wall-clock times.
const LocalCalendar newYork { QStringLiteral("America/New_York"), QStringLiteral("en_US") };

// Builds a timed or all-day event titled "Event <id>" with one fixed colour. Tests then override
// the location, calendar or colour where a case needs it.
DashEvent event(const char* id, Moment start, Moment end, bool allDay = false)
{
    DashEvent e;
    e.id = QString::fromLatin1(id);
    e.title = QStringLiteral("Event ") + e.id;
    e.start = start;
    e.end = end;
    e.isAllDay = allDay;
    e.colorHex = QStringLiteral("#4A7FB5");
    return e;
}

// The year defaults to 2026. The result of date() is dereferenced without a check, so callers pass
// only wall times that exist in New York.
Moment on(int month, int day, int hour = 0, int minute = 0, int year = 2026)
{
    return *newYork.date(year, month, day, hour, minute);
}

// Events go into monthEvents. UsesTheComingDaysWhenThereIsNoMonthWindow shows that make reads this
// list ahead of the coming days' events.
DashSnapshot snapshotAt(Moment now, std::vector<DashEvent> monthEvents = {})
{
    DashSnapshot s;
    s.now = now;
    s.settings = DashSettings::defaults();
    s.monthEvents = std::move(monthEvents);
    return s;
}

// Every bar of the plan with this id, one per week it touches.
std::vector<std::pair<int, MonthPlan::Bar>> barsOf(const MonthPlan& plan, const char* id)
{
    // Each bar is paired with its week's index, so tests can check which row it landed in as well
    // as its columns.
    std::vector<std::pair<int, MonthPlan::Bar>> out;
    for (const MonthPlan::Week& week : plan.weeks)
        for (const MonthPlan::Bar& bar : week.bars)
            if (bar.id == QLatin1String(id))
                out.emplace_back(week.index, bar);
    return out;
}

} // namespace

// The rows run from the week holding the 1st on the locale's first weekday, day after
// calendar day (midnights skipped or doubled by a clock change included), to the week
// holding the month's last day, never more than six.
TEST(MonthPlanTest, WeeksCoverTheMonthFromTheFirstWeekday)
{
    // Each row gives a zone, a locale, the date for "now", and the offset passed to make. It then
    // gives the month the plan should show, its row count, the first grid day and the first
    // weekday name.
    struct Row
    {
        const char* name;
        const char* zone;
        const char* locale;
        int year, month, day, offset;
        int planYear, planMonth;
        int rows;
        int gridStartMonth, gridStartDay;
        const char* firstName;
    };
    // February 2026 begins on a Sunday and has 28 days, so it fills exactly 4 rows. In 2028, 1
    // February is a Tuesday, so the grid starts on Sunday 30 January, and 2 + 29 cells make 5
    // rows. In August 2026 the 1st is a Saturday, and 6 leading cells + 31 days make 6 rows.
    // Offsets of +1 from 31 January and −1 from 31 March both land in February.
    const Row rows[] = {
        { "February starting on the first weekday", "America/New_York", "en_US", 2026, 2, 10, 0, 2026, 2, 4, 2, 1,
            "Sun" },
        { "the same, weeks from Monday", "Europe/Berlin", "de_DE", 2027, 2, 10, 0, 2027, 2, 4, 2, 1, "Mo" },
        { "leap February", "America/New_York", "en_US", 2028, 2, 29, 0, 2028, 2, 5, 1, 30, "Sun" },
        { "31 days from the last weekday", "America/New_York", "en_US", 2026, 8, 31, 0, 2026, 8, 6, 7, 26, "Sun" },
        { "a month on from 31 January", "America/New_York", "en_US", 2026, 1, 31, 1, 2026, 2, 4, 2, 1, "Sun" },
        { "a month back from 31 March", "America/New_York", "en_US", 2026, 3, 31, -1, 2026, 2, 4, 2, 1, "Sun" },
        { "over the new year", "America/New_York", "en_US", 2026, 12, 15, 1, 2027, 1, 6, 12, 27, "Sun" },
        { "the clocks go back", "America/New_York", "en_US", 2026, 10, 14, 1, 2026, 11, 5, 11, 1, "Sun" },
        { "a midnight skipped", "America/Santiago", "en_US", 2026, 9, 2, 0, 2026, 9, 5, 8, 30, "Sun" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LocalCalendar calendar(QString::fromLatin1(row.zone), QString::fromLatin1(row.locale));
        // "Now" is 10:00 on the given day, clear of any midnight clock change.
        const DashSnapshot s = snapshotAt(*calendar.date(row.year, row.month, row.day, 10));
        const MonthPlan plan = MonthPlan::make(s, row.offset, calendar);
        EXPECT_EQ(plan.monthStart, *calendar.date(row.planYear, row.planMonth, 1));
        ASSERT_EQ(int(plan.weeks.size()), row.rows);
        EXPECT_EQ(plan.weekdayNames.first(), QString::fromUtf8(row.firstName));
        EXPECT_EQ(plan.weekdayInitials.size(), 7);
        // A grid that starts in a later month than the plan's must start in the previous year. For
        // example, January 2027 starts on 27 December 2026.
        const int gridYear = row.gridStartMonth > row.planMonth ? row.planYear - 1 : row.planYear;
        EXPECT_EQ(plan.weeks.front().days[0].date,
            calendar.startOfDay(*calendar.date(gridYear, row.gridStartMonth, row.gridStartDay, 12)));
        // Walks every cell in order. Neighbouring cells must be exactly one calendar day apart,
        // even over a clock change. Each cell must sit at its day's start, and its number must
        // match its date.
        int inMonth = 0;
        Moment previous;
        for (const MonthPlan::Week& week : plan.weeks)
            for (const MonthPlan::Day& day : week.days) {
                // A default Moment marks the first cell, which has no predecessor to compare.
                if (previous != Moment()) {
                    EXPECT_EQ(calendar.daysBetweenDates(previous, day.date), 1) << day.number;
                }
                EXPECT_EQ(day.date, calendar.startOfDay(day.date));
                EXPECT_EQ(day.number, calendar.parts(day.date).day);
                inMonth += day.inMonth;
                previous = day.date;
            }
        const Moment next = *calendar.addingMonths(plan.monthStart, 1);
        // The in-month cells must add up to the month's length, so each day of the month appears
        // exactly once.
        EXPECT_EQ(inMonth, calendar.daysBetweenDates(plan.monthStart, next));
        // The last cell reaches the start of the month's last day, found one second before the
        // next month begins, so the grid never stops short.
        EXPECT_TRUE(plan.weeks.back().days[6].date >= calendar.startOfDay(next.plusSeconds(-1)));
    }
}

TEST(MonthPlanTest, NamesTodayTheMonthAndTheYear)
{
    // October 2026 starts on Thursday the 1st, so the grid begins on 27 September. Week 0 ends 3
    // October, week 1 ends 10 October, and Wednesday 14 October falls in week 2.
    const MonthPlan plan = MonthPlan::make(snapshotAt(on(10, 14, 10)), 0, newYork);
    EXPECT_EQ(plan.monthName, QStringLiteral("October"));
    EXPECT_EQ(plan.yearName, QStringLiteral("2026"));
    EXPECT_EQ(plan.weekdayNames, QStringList({ "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" }));
    EXPECT_EQ(plan.weekdayInitials, QStringList({ "S", "M", "T", "W", "T", "F", "S" }));
    int today = 0;
    for (const MonthPlan::Week& week : plan.weeks)
        for (const MonthPlan::Day& day : week.days)
            if (day.isToday) {
                ++today;
                EXPECT_EQ(day.number, 14);
                EXPECT_EQ(week.index, 2);
            }
    EXPECT_EQ(today, 1);
    // Shown a month later, today is in no cell.
    for (const MonthPlan::Week& week : MonthPlan::make(snapshotAt(on(10, 14, 10)), 2, newYork).weeks)
        for (const MonthPlan::Day& day : week.days)
            EXPECT_FALSE(day.isToday);
}

// October 2026 in New York: weeks from Sunday, the 1st a Thursday; week 2 is 11–17 October.
TEST(MonthPlanTest, BarsCoverTheirDaysAndWordTheirTimes)
{
    // The row and columns a bar should occupy, whether it runs on past the week's left or right
    // edge, whether it counts as multi-day, and its detail text.
    struct Expect
    {
        int week, startCol, endCol;
        bool left, right, multiDay;
        QString detail;
    };
    struct Row
    {
        const char* name;
        DashEvent event;
        std::vector<Expect> bars;
    };
    // The location is padded with spaces and a tab. The expected detail shows it trimmed.
    DashEvent located = event("park", on(10, 13), on(10, 14), true);
    located.location = QStringLiteral(" \tRiverside Park  ");
    DashEvent call = event("call", on(10, 15, 9, 30), on(10, 15, 10));
    // A location that is a web address, with its scheme in any case, is left out. The detail is
    // then just the start time.
    call.location = QStringLiteral("HTTPS://meet.example.org/abc");
    // The rows trace these rules. Wednesday 22:00 to Thursday 01:00 covers columns 3–4 and is
    // worded with weekdays. A Saturday-night bar splits into column 6 continuing right and the
    // next week's column 0 continuing left. A span of exactly six days is worded with dates, while
    // one second less uses weekdays. An event ending at midnight on Sunday 11 touches only week 1.
    // All-day end dates are exclusive, so 15 October shows as "Oct 14".
    const Row rows[] = {
        { "late night over midnight", event("late", on(10, 14, 22), on(10, 15, 1)),
            { { 2, 3, 4, false, false, true, QStringLiteral("Wed 10p \u2013 Thu 1a") } } },
        { "Saturday night into the next week", event("sat", on(10, 17, 22), on(10, 18, 1)),
            { { 2, 6, 6, false, true, true, QStringLiteral("Sat 10p \u2013 Sun 1a") },
                { 3, 0, 0, true, false, true, QStringLiteral("Sat 10p \u2013 Sun 1a") } } },
        { "one all-day day with a place", located,
            { { 2, 2, 2, false, false, false, QStringLiteral("Riverside Park") } } },
        { "a video call has no place", call, { { 2, 4, 4, false, false, false, QStringLiteral("9:30a") } } },
        { "all day Monday to Wednesday", event("mw", on(10, 12), on(10, 15), true),
            { { 2, 1, 3, false, false, true, QStringLiteral("Oct 12 \u2013 Oct 14") } } },
        { "six days exactly", event("six", on(10, 12, 9), on(10, 18, 9)),
            { { 2, 1, 6, false, true, true, QStringLiteral("Oct 12 9a \u2013 Oct 18 9a") },
                { 3, 0, 0, true, false, true, QStringLiteral("Oct 12 9a \u2013 Oct 18 9a") } } },
        { "a second under six days", event("under", on(10, 12, 9), on(10, 18, 8, 59).plusSeconds(59)),
            { { 2, 1, 6, false, true, true, QStringLiteral("Mon 9a \u2013 Sun 8:59a") },
                { 3, 0, 0, true, false, true, QStringLiteral("Mon 9a \u2013 Sun 8:59a") } } },
        { "ends as the week begins", event("edge", on(10, 10, 20), on(10, 11)),
            { { 1, 6, 6, false, false, false, QStringLiteral("8p") } } },
        { "across the clock change", event("dst", on(10, 31, 20), on(11, 1, 20)),
            { { 4, 6, 6, false, true, true, QStringLiteral("Sat 8p \u2013 Sun 8p") } } },
        { "longer than the month", event("long", on(9, 20), on(11, 11), true),
            { { 0, 0, 6, true, true, true, QStringLiteral("Sep 20 \u2013 Nov 10") },
                { 1, 0, 6, true, true, true, QStringLiteral("Sep 20 \u2013 Nov 10") },
                { 2, 0, 6, true, true, true, QStringLiteral("Sep 20 \u2013 Nov 10") },
                { 3, 0, 6, true, true, true, QStringLiteral("Sep 20 \u2013 Nov 10") },
                { 4, 0, 6, true, true, true, QStringLiteral("Sep 20 \u2013 Nov 10") } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // "Now" is 14 October at 10:00 with offset 0, so every row is placed on the October grid
        // shown above.
        const MonthPlan plan = MonthPlan::make(snapshotAt(on(10, 14, 10), { row.event }), 0, newYork);
        const auto bars = barsOf(plan, row.event.id.toLatin1().constData());
        ASSERT_EQ(bars.size(), row.bars.size());
        for (size_t i = 0; i < bars.size(); ++i) {
            const Expect& e = row.bars[i];
            const MonthPlan::Bar& bar = bars[i].second;
            SCOPED_TRACE(i);
            EXPECT_EQ(bars[i].first, e.week);
            EXPECT_EQ(bar.startCol, e.startCol);
            EXPECT_EQ(bar.endCol, e.endCol);
            EXPECT_EQ(bar.continuesLeft, e.left);
            EXPECT_EQ(bar.continuesRight, e.right);
            EXPECT_EQ(bar.multiDay, e.multiDay);
            EXPECT_EQ(bar.detail, e.detail);
            EXPECT_EQ(bar.allDay, row.event.isAllDay);
            // With a single event, make leaves each bar in lane 0. Lanes are only packed by
            // assignLanes.
            EXPECT_EQ(bar.lane, 0);
            EXPECT_EQ(bar.row.title, row.event.title);
        }
    }
}

TEST(MonthPlanTest, ClockChangeWeeksEndAtMidnight)
{
    // The week of 1 November is 169 hours long; an all-day event filling it ends with it.
    const DashEvent week = event("week", on(11, 1), on(11, 8), true);
    // November 2026 starts on a Sunday, so week 0 is 1–7 November. It contains the 25-hour day
    // when the clocks go back.
    const MonthPlan plan = MonthPlan::make(snapshotAt(on(11, 3, 10), { week }), 0, newYork);
    const auto bars = barsOf(plan, "week");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].second.startCol, 0);
    EXPECT_EQ(bars[0].second.endCol, 6);
    EXPECT_FALSE(bars[0].second.continuesRight);
    EXPECT_EQ(bars[0].second.detail, QStringLiteral("Nov 1 \u2013 Nov 7"));
    // Cells fall on local midnights rather than on 24-hour steps. So week 1 still starts on 8
    // November at midnight, 169 hours after 1 November.
    EXPECT_EQ(plan.weeks[0].days[6].date, on(11, 7));
    EXPECT_EQ(plan.weeks[1].days[0].date, on(11, 8));
}

TEST(MonthPlanTest, PrivacyHidesPlacesAndTitles)
{
    DashEvent e = event("p", on(10, 14, 9), on(10, 14, 10));
    e.location = QStringLiteral("Library");
    // Under titles, the title is kept and the location follows the time after a middle dot. Under
    // timesOnly, the title becomes the end time. Under busy, it becomes "Busy". Only the titles
    // mode leaves the bar unmuted, and row.time stays "9a" throughout.
    for (auto [privacy, title, detail] :
        { std::tuple(PrivacyMode::titles, e.title, QStringLiteral("9a \u00B7 Library")),
            std::tuple(PrivacyMode::timesOnly, QStringLiteral("\u2013 10a"), QStringLiteral("9a")),
            std::tuple(PrivacyMode::busy, QStringLiteral("Busy"), QStringLiteral("9a")) }) {
        SCOPED_TRACE(PrivacyMode(privacy).rawValueString().toStdString());
        DashSnapshot s = snapshotAt(on(10, 14, 8), { e });
        s.settings.privacy = privacy;
        const auto bars = barsOf(MonthPlan::make(s, 0, newYork), "p");
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(bars[0].second.row.title, title);
        EXPECT_EQ(bars[0].second.row.time, QStringLiteral("9a"));
        EXPECT_EQ(bars[0].second.detail, detail);
        EXPECT_EQ(bars[0].second.row.muted, privacy != PrivacyMode::titles);
    }
}

TEST(MonthPlanTest, LegendListsCalendarsMetInTheMonth)
{
    // Makes a one-hour event with the given calendar name and colour.
    auto from = [](const char* id, const char* calendar, const char* color, Moment start) {
        DashEvent e = event(id, start, start.plusSeconds(3600));
        e.calendar = QString::fromLatin1(calendar);
        e.colorHex = QString::fromLatin1(color);
        return e;
    };
    const std::vector<DashEvent> events {
        from("a", "Family", "#111111", on(10, 20, 9)),
        from("b", "School", "#222222", on(10, 5, 9)),
        from("c", "Family", "#333333", on(10, 2, 9)), // same name, another account: one entry
        from("d", "Neighbours", "#444444", on(9, 28, 9)), // a leading day of September only
        from("e", "", "#555555", on(10, 9, 9)),
    };
    const MonthPlan plan = MonthPlan::make(snapshotAt(on(10, 14, 10), events), 0, newYork);
    // Only two entries appear. The two Family events merge into one, Neighbours meets only a
    // leading September cell, and the unnamed calendar gets no entry. The Family colour kept is
    // c's, which is both the later-listed and the earlier-dated of the two.
    ASSERT_EQ(plan.sources.size(), 2u);
    EXPECT_EQ(plan.sources[0].name, QStringLiteral("Family"));
    EXPECT_EQ(plan.sources[0].colorHex, QStringLiteral("#333333"));
    EXPECT_EQ(plan.sources[1].name, QStringLiteral("School"));
    EXPECT_EQ(barsOf(plan, "d").size(), 1u); // still drawn in its cell
}

TEST(MonthPlanTest, UsesTheComingDaysWhenThereIsNoMonthWindow)
{
    // With monthEvents empty, the coming days' events are drawn. Once monthEvents holds anything,
    // those events are ignored.
    DashSnapshot s = snapshotAt(on(10, 14, 10));
    s.events = { event("x", on(10, 16, 9), on(10, 16, 10)) };
    EXPECT_EQ(barsOf(MonthPlan::make(s, 0, newYork), "x").size(), 1u);
    s.monthEvents = { event("y", on(10, 16, 9), on(10, 16, 10)) };
    EXPECT_TRUE(barsOf(MonthPlan::make(s, 0, newYork), "x").empty());
}

TEST(MonthPlanTest, BarsAreOrderedWidestFirstAndPackedIntoLanes)
{
    // Week 2 of October: Sunday 11 to Saturday 17.
    const std::vector<DashEvent> events {
        event("t1", on(10, 13, 9), on(10, 13, 10)), // Tuesday
        event("t0", on(10, 13, 8), on(10, 13, 9)), // Tuesday, id sorts first
        event("tAll", on(10, 13), on(10, 14), true), // Tuesday, all day: before the timed ones
        event("mw", on(10, 12), on(10, 15), true), // Monday to Wednesday: widest
        event("fri", on(10, 16, 9), on(10, 16, 10)),
    };
    const MonthPlan plan = MonthPlan::make(snapshotAt(on(10, 14, 10), events), 0, newYork);
    QStringList order;
    for (const MonthPlan::Bar& bar : plan.weeks[2].bars)
        order << bar.id;
    // The widest bar comes first, and the all-day Tuesday bar precedes the two timed Tuesday ones.
    EXPECT_EQ(order, QStringList({ "mw", "tAll", "t0", "t1", "fri" }));

    struct Row
    {
        int lanes;
        QStringList kept;
        std::vector<int> lanesOf;
        std::array<int, 7> hidden;
    };
    // With 4 lanes, mw takes lane 0 over columns 1–3, the Tuesday bars take lanes 1–3, and fri
    // reuses lane 0 in column 5. With fewer lanes, the bars that don't fit are dropped and counted
    // per column. For example, with 1 lane, column 2 hides tAll, t0 and t1. With zero or negative
    // lanes, every bar is hidden: column 2 counts mw plus its three Tuesday bars, making 4.
    const Row rows[] = {
        { 4, { "mw", "tAll", "t0", "t1", "fri" }, { 0, 1, 2, 3, 0 }, { 0, 0, 0, 0, 0, 0, 0 } },
        { 2, { "mw", "tAll", "fri" }, { 0, 1, 0 }, { 0, 0, 2, 0, 0, 0, 0 } },
        { 1, { "mw", "fri" }, { 0, 0 }, { 0, 0, 3, 0, 0, 0, 0 } },
        { 0, {}, {}, { 0, 1, 4, 1, 0, 1, 0 } },
        { -3, {}, {}, { 0, 1, 4, 1, 0, 1, 0 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lanes);
        // assignLanes returns a new plan, so the same unpacked plan serves every row.
        const MonthPlan packed = MonthPlan::assignLanes(plan, row.lanes);
        const MonthPlan::Week& week = packed.weeks[2];
        QStringList kept;
        std::vector<int> lanes;
        for (const MonthPlan::Bar& bar : week.bars) {
            kept << bar.id;
            lanes.push_back(bar.lane);
        }
        EXPECT_EQ(kept, row.kept);
        EXPECT_EQ(lanes, row.lanesOf);
        EXPECT_EQ(week.hidden, row.hidden);
        // Packing drops bars but never weeks.
        EXPECT_EQ(packed.weeks.size(), plan.weeks.size());
    }
}

TEST(MonthPlanTest, DayColorsAreDistinctInTheOrderMet)
{
    DashEvent red = event("r", on(10, 14, 9), on(10, 14, 10));
    red.colorHex = QStringLiteral("#E0544C");
    DashEvent blue = event("b", on(10, 13, 20), on(10, 14, 1)); // from the evening before
    blue.colorHex = QStringLiteral("#4A7FB5");
    DashEvent red2 = event("r2", on(10, 14, 15), on(10, 14, 16));
    red2.colorHex = QStringLiteral("#E0544C");
    DashEvent ended = event("x", on(10, 13, 20), on(10, 14)); // ends as the day begins
    ended.colorHex = QStringLiteral("#000000");
    const DashSnapshot s = snapshotAt(on(10, 14, 10), { red, blue, red2, ended });
    // Colours come from events touching 14 October, in input order and without repeats. Blue
    // started the evening before, yet it follows red. The duplicate red and the event ending at
    // midnight add nothing. On the 15th nothing touches the day, because blue ended at 01:00 on
    // the 14th.
    EXPECT_EQ(MonthPlan::dayColors(on(10, 14, 18), s, newYork), QStringList({ "#E0544C", "#4A7FB5" }));
    EXPECT_TRUE(MonthPlan::dayColors(on(10, 15), s, newYork).isEmpty());
}
