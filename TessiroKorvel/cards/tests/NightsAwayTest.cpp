/*
 * Tests NightsAway::make, which picks overnight stays from a snapshot's month events. It words
 * each stay's dates and night count, merges repeated trips, and caps the rows with an overflow
 * count. It also applies privacy to titles and places. Separate checks cover whenText and the two
 * empty-list messages. Most cases use New York with "now" at Wednesday 14 October 2026, 10:00. The
 * second argument to make is 3 throughout, and maxRows is 6 unless the test varies it.
 */
#include "TessiroKorvel/cards/NightsAway.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

const LocalCalendar newYork { QStringLiteral("America/New_York"), QStringLiteral("en_US") };

Moment on(int month, int day, int hour = 0, int minute = 0, int year = 2026)
{
    return *newYork.date(year, month, day, hour, minute);
}

// Makes a stay with title "Trip <id>", a category that drives selection, and one fixed colour.
DashEvent stay(const char* id, Moment start, Moment end, const char* category, bool allDay = false)
{
    DashEvent e;
    e.id = QString::fromLatin1(id);
    e.title = QStringLiteral("Trip ") + e.id;
    e.start = start;
    e.end = end;
    e.isAllDay = allDay;
    e.category = QString::fromLatin1(category);
    e.colorHex = QStringLiteral("#3F7D45");
    return e;
}

// Wednesday 14 October 2026, 10:00, with one calendar chosen.
DashSnapshot snapshotWith(std::vector<DashEvent> events)
{
    DashSnapshot s;
    s.now = on(10, 14, 10);
    s.settings = DashSettings::defaults();
    // One chosen calendar. Clearing the list switches the empty message, as
    // WordsDatesAndTheEmptyList shows.
    s.settings.calendarIDs = { QStringLiteral("family") };
    s.monthEvents = std::move(events);
    return s;
}

} // namespace

TEST(NightsAwayTest, ChoosesStaysAndCountsTheirNights)
{
    struct Row
    {
        const char* name;
        DashEvent event;
        bool listed;
        QString when;
        QString detail;
    };
    // These categories are listed here: Campout, Summer Camp, campout, camp meeting, overnight,
    // camp and trek. Hiking weekend is not. Without a category, a timed stay is listed at 18 hours
    // but not at 17, and an all-day one is not listed. A stay already under way is kept, one that
    // ended before 10:00 is dropped, and a stay starting 14 January 2027 falls outside while 13
    // January is in. Nights count the calendar dates crossed, so 19:00–21:00 on one day is 1
    // night. All-day ends are exclusive, so 19–24 October shows as "Oct 19–23", 4 nights.
    const Row rows[] = {
        { "campout Friday evening to Sunday", stay("a", on(10, 16, 18), on(10, 18, 14), "Campout"), true,
            QStringLiteral("Oct 16\u201318"), QStringLiteral("2 nights") },
        { "summer camp all day Monday to Friday", stay("b", on(10, 19), on(10, 24), "Summer Camp", true), true,
            QStringLiteral("Oct 19\u201323"), QStringLiteral("4 nights") },
        { "a one-day campout", stay("c", on(10, 20), on(10, 21), "campout", true), true, QStringLiteral("Oct 20"),
            QStringLiteral("1 night") },
        { "17 hours over a night", stay("d", on(10, 20, 20), on(10, 21, 13), ""), false, {}, {} },
        { "18 hours over a night", stay("e", on(10, 20, 19), on(10, 21, 13), ""), true,
            QStringLiteral("Oct 20\u201321"), QStringLiteral("1 night") },
        { "all-day trip without a category", stay("f", on(10, 20), on(10, 23), "", true), false, {}, {} },
        { "hiking weekend", stay("g", on(10, 16, 18), on(10, 18, 14), "Hiking weekend"), false, {}, {} },
        { "camp meeting", stay("h", on(10, 20, 19), on(10, 20, 21), "camp meeting"), true, QStringLiteral("Oct 20"),
            QStringLiteral("1 night") },
        { "under way since yesterday", stay("i", on(10, 13, 18), on(10, 15, 12), "overnight"), true,
            QStringLiteral("Oct 13\u201315"), QStringLiteral("2 nights") },
        { "ended an hour ago", stay("j", on(10, 12, 18), on(10, 14, 9), "overnight"), false, {}, {} },
        { "starts three months from today", stay("k", on(1, 14, 8, 0, 2027), on(1, 16, 12, 0, 2027), "camp"), false, {},
            {} },
        { "starts the day before that", stay("l", on(1, 13, 8, 0, 2027), on(1, 16, 12, 0, 2027), "camp"), true,
            QStringLiteral("Jan 13\u201316"), QStringLiteral("3 nights") },
        { "over the month's end", stay("m", on(10, 30, 18), on(11, 2, 10), "trek"), true,
            QStringLiteral("Oct 30 \u2013 Nov 2"), QStringLiteral("3 nights") },
        { "across the clock change", stay("n", on(10, 31, 18), on(11, 2, 10), "campout"), true,
            QStringLiteral("Oct 31 \u2013 Nov 2"), QStringLiteral("2 nights") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The overflow must stay 0 here, since one row never exceeds six.
        const NightsAway list = NightsAway::make(snapshotWith({ row.event }), 3, 6, newYork);
        ASSERT_EQ(list.rows.size(), row.listed ? 1u : 0u);
        EXPECT_EQ(list.overflow, 0);
        if (!row.listed)
            continue;
        EXPECT_EQ(list.rows[0].id, row.event.id);
        EXPECT_EQ(list.rows[0].when, row.when);
        EXPECT_EQ(list.rows[0].detail, row.detail);
        EXPECT_EQ(list.rows[0].title, row.event.title);
        EXPECT_EQ(list.rows[0].colorHex, row.event.colorHex);
        EXPECT_FALSE(list.rows[0].muted);
    }
}

TEST(NightsAwayTest, CountsDatesWhereMidnightIsSkipped)
{
    // Santiago skips midnight on 6 September 2026: the day starts at 01:00.
    const LocalCalendar santiago(QStringLiteral("America/Santiago"), QStringLiteral("en_US"));
    DashSnapshot s = snapshotWith({});
    s.now = *santiago.date(2026, 9, 1, 10);
    // 18:00 on 6 September to noon on 8 September crosses two dates, even though the 6th begins at
    // 01:00.
    s.monthEvents = { stay("s", *santiago.date(2026, 9, 6, 18), *santiago.date(2026, 9, 8, 12), "campout") };
    const NightsAway list = NightsAway::make(s, 3, 6, santiago);
    ASSERT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.rows[0].detail, QStringLiteral("2 nights"));
    EXPECT_EQ(list.rows[0].when, QStringLiteral("Sep 6\u20138"));
}

TEST(NightsAwayTest, ListsOneTripOncePerFirstDay)
{
    DashEvent first = stay("first", on(10, 16, 18), on(10, 18, 14), "campout");
    first.title = QStringLiteral("Scout Camp");
    DashEvent copy = stay("copy", on(10, 16, 19), on(10, 18, 14), "campout");
    // The copy's title differs only in case and surrounding whitespace. It starts an hour later on
    // the same first day and has its own colour, so the kept row's colour shows which event won.
    copy.title = QStringLiteral(" scout camp\t");
    copy.colorHex = QStringLiteral("#E0544C");
    DashEvent later = stay("later", on(10, 23, 18), on(10, 25, 14), "campout");
    later.title = QStringLiteral("Scout Camp");
    // Given in another order, the list still keeps the one that starts first.
    const NightsAway list = NightsAway::make(snapshotWith({ later, copy, first }), 3, 6, newYork);
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].id, QStringLiteral("first"));
    EXPECT_EQ(list.rows[0].colorHex, QStringLiteral("#3F7D45"));
    EXPECT_EQ(list.rows[1].id, QStringLiteral("later"));
}

TEST(NightsAwayTest, KeepsALineForTheOverflow)
{
    struct Row
    {
        int stays, maxRows, kept, overflow;
    };
    // When the stays exceed maxRows, one row gives way to the overflow line. So 5 stays in 4 rows
    // keep 3 and overflow 2, while 4 in 4 keep all 4. With a single row, no stay is kept and all
    // are counted in the overflow, and with zero rows, every stay overflows.
    for (const Row& row : { Row { 5, 4, 3, 2 }, Row { 4, 4, 4, 0 }, Row { 2, 1, 0, 2 }, Row { 3, 0, 0, 3 } }) {
        SCOPED_TRACE(testing::Message() << row.stays << " stays, " << row.maxRows << " rows");
        std::vector<DashEvent> events;
        for (int i = 0; i < row.stays; ++i)
            events.push_back(stay(QByteArray::number(i).constData(), on(10, 15 + i, 18), on(10, 17 + i, 10), "camp"));
        const NightsAway list = NightsAway::make(snapshotWith(events), 3, row.maxRows, newYork);
        ASSERT_EQ(int(list.rows.size()), row.kept);
        EXPECT_EQ(list.overflow, row.overflow);
        for (int i = 0; i < row.kept; ++i)
            EXPECT_EQ(list.rows[size_t(i)].id, QString::number(i));
    }
}

TEST(NightsAwayTest, PrivacyHidesTitlesAndPlaces)
{
    DashEvent timed = stay("timed", on(10, 16, 18), on(10, 18, 14), "campout");
    timed.location = QStringLiteral(" Bear Lake ");
    DashEvent allDay = stay("allday", on(10, 20), on(10, 23), "camp", true);
    struct Row
    {
        PrivacyMode privacy;
        QString timedTitle, allDayTitle, timedDetail;
        bool muted;
    };
    // Under titles, the location is placed before the night count with a middle dot, and its
    // spaces are kept as given. Under timesOnly, a timed stay shows its end time with a narrow
    // no-break space, and an all-day stay shows "Away". Under busy, both show "Busy". Both modes
    // other than titles drop the place and mute the rows.
    const Row rows[] = {
        { PrivacyMode::titles, timed.title, allDay.title, QStringLiteral(" Bear Lake  \u00B7 2 nights"), false },
        { PrivacyMode::timesOnly, QStringLiteral("Until 2:00\u202FPM"), QStringLiteral("Away"),
            QStringLiteral("2 nights"), true },
        { PrivacyMode::busy, QStringLiteral("Busy"), QStringLiteral("Busy"), QStringLiteral("2 nights"), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.privacy.rawValueString().toStdString());
        DashSnapshot s = snapshotWith({ timed, allDay });
        s.settings.privacy = row.privacy;
        const NightsAway list = NightsAway::make(s, 3, 6, newYork);
        ASSERT_EQ(list.rows.size(), 2u);
        EXPECT_EQ(list.rows[0].title, row.timedTitle);
        EXPECT_EQ(list.rows[1].title, row.allDayTitle);
        EXPECT_EQ(list.rows[0].detail, row.timedDetail);
        EXPECT_EQ(list.rows[0].muted, row.muted);
        EXPECT_EQ(list.rows[1].muted, row.muted);
    }
}

TEST(NightsAwayTest, WordsDatesAndTheEmptyList)
{
    // Dates in one month share the month name and are joined by an unspaced en dash. Across a
    // month or year, both dates are named and joined by a spaced dash. The same date twice gives a
    // single date.
    EXPECT_EQ(NightsAway::whenText(on(6, 30), on(7, 2), newYork), QStringLiteral("Jun 30 \u2013 Jul 2"));
    EXPECT_EQ(NightsAway::whenText(on(6, 3), on(6, 6), newYork), QStringLiteral("Jun 3\u20136"));
    EXPECT_EQ(NightsAway::whenText(on(12, 30), on(1, 2, 0, 0, 2027), newYork), QStringLiteral("Dec 30 \u2013 Jan 2"));
    EXPECT_EQ(NightsAway::whenText(on(6, 3), on(6, 3), newYork), QStringLiteral("Jun 3"));

    DashSnapshot s = snapshotWith({});
    // With a calendar chosen but no stays, the list says there are no nights away. With no
    // calendars chosen, the message says so instead.
    EXPECT_EQ(NightsAway::make(s, 3, 6, newYork).empty, QStringLiteral("No nights away on the calendar."));
    s.settings.calendarIDs.clear();
    EXPECT_EQ(NightsAway::make(s, 3, 6, newYork).empty, QStringLiteral("No calendars chosen yet."));
}
