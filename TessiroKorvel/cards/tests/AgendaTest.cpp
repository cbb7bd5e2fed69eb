#include "TessiroKorvel/cards/Agenda.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Wednesday 14 October 2026 in New York, in US English.
class AgendaTest : public ::testing::Test
{
protected:
    // Every helper builds times with this calendar and every Agenda call reads them with it, so
    // zone and locale always agree.
    const LocalCalendar calendar { QStringLiteral("America/New_York"), QStringLiteral("en_US") };

    // Offsets used here run from -1 to 8, so the day stays between the 13th and the 22nd of
    // October. The result of date() is dereferenced without a check, so an offset leaving the
    // month would rely on date() accepting it.
    Moment at(int dayOffset, int hour, int minute = 0) const
    {
        return *calendar.date(2026, 10, 14 + dayOffset, hour, minute);
    }

    // Only now, the events and one chosen calendar id are set. The non-empty calendarIDs keeps
    // today() from answering "No calendars chosen yet", as the end of
    // LateInTheDayItLooksAtTomorrow shows.
    DashSnapshot snapshotAt(Moment now, std::vector<DashEvent> events) const
    {
        DashSnapshot s;
        s.now = now;
        s.events = std::move(events);
        s.settings.calendarIDs = { QStringLiteral("family") };
        return s;
    }

    // The title falls back to the id, so rows sort and compare by id unless a title is passed. The
    // fixed colour lets PrivacyDecidesWhatARowSays check that row() copies colorHex through.
    static DashEvent timed(const char* id, Moment start, Moment end, const char* title = nullptr)
    {
        DashEvent e;
        e.id = QString::fromLatin1(id);
        e.title = QString::fromLatin1(title ? title : id);
        e.start = start;
        e.end = end;
        e.colorHex = QStringLiteral("#4A7FB5");
        return e;
    }

    // The event runs from local midnight to local midnight `days` later. For example,
    // allDay("trip", -1, 3) covers yesterday, today and tomorrow.
    DashEvent allDay(const char* id, int dayOffset, int days = 1) const
    {
        DashEvent e = timed(id, at(dayOffset, 0), at(dayOffset + days, 0));
        e.isAllDay = true;
        return e;
    }

    // Reduces rows to their ids so a test can compare order and membership in one expectation.
    static std::vector<QString> idsOf(const std::vector<AgendaRow>& rows)
    {
        std::vector<QString> out;
        for (const AgendaRow& row : rows)
            out.push_back(row.id);
        return out;
    }
};

} // namespace

// The overnight event began yesterday at 20:00 and ends today at 10:00. At 9:00 it is still
// running, so it is listed under today with its start time, even though that start was yesterday.
TEST_F(AgendaTest, TodayKeepsWhatIsStillRunning)
{
    const DashEvent overnight = timed("overnight", at(-1, 20), at(0, 10));
    const Agenda::Today morning = Agenda::today(snapshotAt(at(0, 9), { overnight }), 6, calendar);
    EXPECT_EQ(morning.heading, "Wednesday");
    EXPECT_EQ(morning.subheading, "October 14");
    ASSERT_EQ(morning.rows.size(), 1u);
    // The locale puts a narrow no-break space (U+202F) between the time and PM.
    EXPECT_EQ(morning.rows[0].time, QStringLiteral("8:00\u202FPM"));

    // At 11:00 the overnight event has ended. Because the snapshot held an event touching today,
    // the empty text says "Nothing else"; with no events at all it says "Nothing on".
    const Agenda::Today later = Agenda::today(snapshotAt(at(0, 11), { overnight }), 6, calendar);
    EXPECT_TRUE(later.rows.empty());
    EXPECT_EQ(later.empty, "Nothing else on the calendar today.");

    const Agenda::Today quiet = Agenda::today(snapshotAt(at(0, 11), {}), 6, calendar);
    EXPECT_EQ(quiet.empty, "Nothing on the calendar today.");

    // An event ending exactly at midnight is not on the next day; one starting at midnight not on the day before.
    const DashEvent untilMidnight = timed("until", at(-1, 22), at(0, 0));
    const DashEvent fromMidnight = timed("from", at(1, 0), at(1, 1));
    EXPECT_TRUE(Agenda::today(snapshotAt(at(0, 9), { untilMidnight, fromMidnight }), 6, calendar).rows.empty());
}

// At 16:59 today is still shown; from 17:00 the card turns to tomorrow. The all-day holiday alone
// does not keep today on screen, but a timed event still running (dinner, 17:00 to 19:00, at
// 18:00) does, and then the holiday is listed first.
TEST_F(AgendaTest, LateInTheDayItLooksAtTomorrow)
{
    const DashEvent holiday = allDay("holiday", 0);
    const DashEvent dinner = timed("dinner", at(0, 17), at(0, 19));
    const DashEvent breakfast = timed("breakfast", at(1, 8), at(1, 9));

    const Agenda::Today at1659 = Agenda::today(snapshotAt(at(0, 16, 59), { holiday, breakfast }), 6, calendar);
    EXPECT_EQ(at1659.heading, "Wednesday");

    const Agenda::Today at1700 = Agenda::today(snapshotAt(at(0, 17), { holiday, breakfast }), 6, calendar);
    EXPECT_EQ(at1700.heading, "Tomorrow");
    EXPECT_EQ(at1700.subheading, "Thursday, October 15");
    // The holiday ends exactly at Thursday's midnight, so it is not one of tomorrow's rows.
    EXPECT_EQ(idsOf(at1700.rows), std::vector<QString> { "breakfast" });

    const Agenda::Today running = Agenda::today(snapshotAt(at(0, 18), { holiday, dinner }), 6, calendar);
    EXPECT_EQ(running.heading, "Wednesday");
    EXPECT_EQ(idsOf(running.rows), (std::vector<QString> { "holiday", "dinner" }));

    const Agenda::Today nothing = Agenda::today(snapshotAt(at(0, 18), {}), 6, calendar);
    EXPECT_EQ(nothing.heading, "Tomorrow");
    EXPECT_TRUE(nothing.rows.empty());
    EXPECT_EQ(nothing.empty, "Nothing on the calendar tomorrow.");

    // With no calendar ids, a disabled subscription still counts as nothing chosen. An enabled one
    // counts as a choice, so the ordinary empty text returns.
    DashSnapshot unchosen = snapshotAt(at(0, 18), {});
    unchosen.settings.calendarIDs.clear();
    EXPECT_EQ(Agenda::today(unchosen, 6, calendar).empty, "No calendars chosen yet.");
    unchosen.settings.subscriptions.push_back(ICSSubscription {});
    unchosen.settings.subscriptions.back().enabled = false;
    EXPECT_EQ(Agenda::today(unchosen, 6, calendar).empty, "No calendars chosen yet.");
    unchosen.settings.subscriptions.back().enabled = true;
    EXPECT_EQ(Agenda::today(unchosen, 6, calendar).empty, "Nothing on the calendar tomorrow.");
}

// Each case gives events, maxRows, expected rows and expected overflow. When the events fit, all
// are shown. Otherwise the last row gives way to the count: 7 events in 6 rows show 5 and count 2,
// and 2 events in 1 row show none and count both.
TEST_F(AgendaTest, LastRowCountsTheRest)
{
    struct Row
    {
        int events;
        int maxRows;
        size_t rows;
        int overflow;
    };
    for (Row row :
        { Row { 6, 6, 6, 0 }, Row { 7, 6, 5, 2 }, Row { 8, 6, 5, 3 }, Row { 2, 1, 0, 2 }, Row { 1, 1, 1, 0 } }) {
        SCOPED_TRACE(std::to_string(row.events) + " events, " + std::to_string(row.maxRows) + " rows");
        std::vector<DashEvent> events;
        // Events start hourly from 10:00, all after now (9:00), so every one is still ahead today.
        for (int i = 0; i < row.events; ++i)
            events.push_back(timed(QString::number(i).toLatin1().constData(), at(0, 10 + i), at(0, 11 + i)));
        const Agenda::Today today = Agenda::today(snapshotAt(at(0, 9), events), row.maxRows, calendar);
        EXPECT_EQ(today.rows.size(), row.rows);
        EXPECT_EQ(today.overflow, row.overflow);
    }
}

// All-day events come first, then timed ones by start, then by title compared by UTF-16 code
// units. So "B" (0x42) precedes "b" (0x62) at 10:00. The pairs tied on those keys are expected in
// the order they are listed.
TEST_F(AgendaTest, AllDayFirstThenStartThenTitleByCodeUnits)
{
    const std::vector<DashEvent> events {
        timed("early", at(0, 8), at(0, 9)),
        timed("lower", at(0, 10), at(0, 11), "b"),
        allDay("allday1", 0),
        timed("upper", at(0, 10), at(0, 11), "B"),
        allDay("allday2", 0),
        timed("same1", at(0, 12), at(0, 13), "same"),
        timed("same2", at(0, 12), at(0, 14), "same"),
    };
    // A limit of 99 keeps the overflow row from hiding any event.
    const Agenda::Today today = Agenda::today(snapshotAt(at(0, 7), events), 99, calendar);
    EXPECT_EQ(idsOf(today.rows),
        (std::vector<QString> { "allday1", "allday2", "early", "upper", "lower", "same1", "same2" }));
}

// row() chooses time and title from the privacy mode and compact flag. Titles mode shows the
// title, or "Busy" and muted for a busy-only event, or "Untitled" when the title is empty.
// Times-only mode swaps the title for the end time and mutes the row; for an all-day event that
// gives "All day" and an empty title. Busy mode always says "Busy". Compact times shorten "10:00
// AM" to "10a".
TEST_F(AgendaTest, PrivacyDecidesWhatARowSays)
{
    DashEvent meeting = timed("m", at(0, 10), at(0, 11, 30), "Budget meeting");
    const DashEvent holiday = allDay("h", 0);
    DashEvent busy = meeting;
    busy.busyOnly = true;
    DashEvent untitled = meeting;
    untitled.title.clear();

    struct Row
    {
        const char* name;
        DashEvent event;
        PrivacyMode privacy;
        bool compact;
        QString time;
        QString title;
        bool muted;
    };
    const Row rows[] = {
        { "titles", meeting, PrivacyMode::titles, false, QStringLiteral("10:00\u202FAM"), "Budget meeting", false },
        { "titles, compact", meeting, PrivacyMode::titles, true, "10a", "Budget meeting", false },
        { "busy-only calendar", busy, PrivacyMode::titles, false, QStringLiteral("10:00\u202FAM"), "Busy", true },
        { "untitled", untitled, PrivacyMode::titles, false, QStringLiteral("10:00\u202FAM"), "Untitled", false },
        { "times only", meeting, PrivacyMode::timesOnly, false, QStringLiteral("10:00\u202FAM"),
            QStringLiteral("Until 11:30\u202FAM"), true },
        { "times only, compact", meeting, PrivacyMode::timesOnly, true, "10a", QStringLiteral("\u2013 11:30a"), true },
        { "times only, busy-only", busy, PrivacyMode::timesOnly, true, "10a", QStringLiteral("\u2013 11:30a"), true },
        { "times only, all day", holiday, PrivacyMode::timesOnly, false, "All day", "", true },
        { "busy", meeting, PrivacyMode::busy, true, "10a", "Busy", true },
    };
    // Whatever the mode, the id and colour must pass through unchanged.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AgendaRow out = Agenda::row(row.event, row.privacy, row.compact, calendar);
        EXPECT_EQ(out.time, row.time);
        EXPECT_EQ(out.title, row.title);
        EXPECT_EQ(out.muted, row.muted);
        EXPECT_EQ(out.id, row.event.id);
        EXPECT_EQ(out.colorHex, row.event.colorHex);
    }
}

TEST_F(AgendaTest, WeekListsOnlyDaysWithEventsAfterToday)
{
    // Today is Wednesday; events on Friday (2 days on) and Sunday (4 days on), and one today.
    const std::vector<DashEvent> events {
        timed("today", at(0, 20), at(0, 21)),
        timed("fri1", at(2, 9), at(2, 10)),
        timed("fri2", at(2, 11), at(2, 12)),
        timed("fri3", at(2, 13), at(2, 14)),
        timed("sun", at(4, 9), at(4, 10)),
    };
    // Today is left out even though it has an event, and days with no events are skipped. The
    // third argument caps rows per day: Friday's three events show two rows and count one, without
    // the last row giving way as today() does.
    const std::vector<Agenda::WeekDay> days = Agenda::weekDays(snapshotAt(at(0, 9), events), 5, 2, calendar);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].label, "Fri");
    EXPECT_EQ(days[0].date, at(2, 0));
    EXPECT_EQ(idsOf(days[0].rows), (std::vector<QString> { "fri1", "fri2" }));
    EXPECT_EQ(days[0].overflow, 1);
    EXPECT_EQ(days[0].rows[0].time, "9a");
    EXPECT_EQ(days[1].label, "Sun");
    EXPECT_EQ(days[1].overflow, 0);

    // Every day busy: tomorrow is "Tmrw", and the count stops the list.
    std::vector<DashEvent> daily;
    for (int d = 1; d <= 8; ++d)
        daily.push_back(timed(QString::number(d).toLatin1().constData(), at(d, 9), at(d, 10)));
    const std::vector<Agenda::WeekDay> six = Agenda::weekDays(snapshotAt(at(0, 9), daily), 6, 1, calendar);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six[0].label, "Tmrw");
    // With a busy day for each of the next eight days and a limit of 99, only seven days come
    // back, so the list looks no further than seven days after today.
    EXPECT_EQ(Agenda::weekDays(snapshotAt(at(0, 9), daily), 99, 1, calendar).size(), 7u);
}

// The event that ended before now is dropped. The trip that started yesterday appears once, under
// Today. Only the first row of each day carries a day label, so lunch has none.
TEST_F(AgendaTest, ComingUpListsEachEventOnceUnderItsFirstDay)
{
    const std::vector<DashEvent> events {
        timed("past", at(0, 7), at(0, 8)),
        allDay("trip", -1, 3), // yesterday to tomorrow
        timed("lunch", at(0, 12), at(0, 13)),
        timed("party", at(2, 18), at(2, 21)),
    };
    const Agenda::Upcoming upcoming = Agenda::upcoming(snapshotAt(at(0, 9), events), 4, 99, calendar);
    ASSERT_EQ(upcoming.rows.size(), 3u);
    EXPECT_EQ(upcoming.rows[0].row.id, "trip");
    EXPECT_EQ(upcoming.rows[0].dayLabel, std::optional<QString>("Today"));
    EXPECT_EQ(upcoming.rows[1].row.id, "lunch");
    EXPECT_FALSE(upcoming.rows[1].dayLabel.has_value());
    EXPECT_EQ(upcoming.rows[2].row.id, "party");
    EXPECT_EQ(upcoming.rows[2].dayLabel, std::optional<QString>("Fri"));
    // id() joins the day's local-midnight Unix seconds, printed with ".0", to the row id with "|".
    EXPECT_EQ(upcoming.rows[2].id(), QString::number(qint64(at(2, 0).unixSeconds())) + ".0|party");
    EXPECT_EQ(upcoming.empty, "Nothing on the calendar the next few days.");

    // With room for one row and three to show, no rows remain and all three are counted, matching
    // today()'s rule for maxRows 1.
    const Agenda::Upcoming tight = Agenda::upcoming(snapshotAt(at(0, 9), events), 4, 1, calendar);
    EXPECT_TRUE(tight.rows.empty());
    EXPECT_EQ(tight.overflow, 3);
}

// Labels count calendar days, not elapsed hours. Anything before today's midnight is "Overdue",
// even at 23:59 yesterday. Today gives "Today", or the clock time when there is one. The next six
// days give "Tomorrow" or the weekday, and from seven days on the label is the date.
TEST_F(AgendaTest, DueLabelsCountCalendarDays)
{
    const Moment now = at(0, 9);
    struct Row
    {
        const char* name;
        Moment due;
        bool hasTime;
        QString expected;
    };
    const Row rows[] = {
        { "yesterday 23:59", at(-1, 23, 59), true, "Overdue" },
        { "today, no time", at(0, 0), false, "Today" },
        { "today at 17:00", at(0, 17), true, QStringLiteral("5:00\u202FPM") },
        { "tomorrow", at(1, 0), false, "Tomorrow" },
        { "in three days", at(3, 0), false, "Sat" },
        { "in six days", at(6, 0), false, "Tue" },
        { "in seven days", at(7, 0), false, "Oct 21" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Agenda::todoDueLabel(row.due, row.hasTime, now, calendar), row.expected);
    }
    // Santiago skips midnight on 6 September: that day starts at 01:00, under 24 hours
    // before the next, which is still the next date.
    const LocalCalendar santiago(QStringLiteral("America/Santiago"), QStringLiteral("en_US"));
    const Moment sunday = *santiago.date(2026, 9, 6, 10);
    EXPECT_EQ(Agenda::todoDueLabel(*santiago.date(2026, 9, 7), false, sunday, santiago), "Tomorrow");
    // A due time on the day before is "Overdue", whatever the gap in hours.
    EXPECT_EQ(Agenda::todoDueLabel(*santiago.date(2026, 9, 5, 12), true, sunday, santiago), "Overdue");
}
