/*
 * Tests the Glance helpers that choose what an all-in-one card shows. They cover the
 * variant-to-kind mapping, the next event and the next sun event, corner and foot figures, the
 * weather mark, and how slots split columns and row budgets. Each test starts from snapshot(), a
 * fixed morning in the New York calendar, sets only the fields under test, and checks one helper's
 * result. Table-driven cases run under SCOPED_TRACE, so a failure names its row.
 */
#include "TessiroKorvel/cards/Glance.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/model/WeatherCode.h"

#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Every moment and formatted time here goes through this calendar, so all times are New York wall
// time.
const LocalCalendar newYork { QStringLiteral("America/New_York"), QStringLiteral("en_US") };

// The year is fixed; on(m, d, 15) is 15:00 local on that day.
Moment on(int month, int day, int hour = 0, int minute = 0)
{
    return *newYork.date(2026, month, day, hour, minute);
}

// A one-hour event titled "Event " plus its ID, so id "a" gives "Event a", which the rows below
// expect.
DashEvent timed(const char* id, Moment start, bool allDay = false)
{
    DashEvent e;
    e.id = QString::fromLatin1(id);
    e.title = QStringLiteral("Event ") + e.id;
    e.start = start;
    e.end = start.plusSeconds(3600);
    e.isAllDay = allDay;
    return e;
}

// Wednesday 14 October 2026 at 10:00.
DashSnapshot snapshot()
{
    // Only now and default settings are set: no events, weather, to-dos or headlines, so each test
    // adds just what it checks.
    DashSnapshot s;
    s.now = on(10, 14, 10);
    s.settings = DashSettings::defaults();
    return s;
}

// Clear-sky code 0 at 21.5 degrees; callers override what they need.
WeatherReport weather(Moment sunrise, Moment sunset)
{
    WeatherReport w;
    w.temperature = 21.5;
    w.code = 0;
    w.sunrise = sunrise;
    w.sunset = sunset;
    return w;
}

} // namespace

TEST(GlanceTest, VariantsNameTheirKindClamped)
{
    // Clamped at both ends: below 0 maps to the first kind, and 12 or more maps to the twelfth.
    EXPECT_EQ(Glance::kindForVariant(-1), CardKind::glance1);
    EXPECT_EQ(Glance::kindForVariant(0), CardKind::glance1);
    EXPECT_EQ(Glance::kindForVariant(1), CardKind::glance2);
    EXPECT_EQ(Glance::kindForVariant(11), CardKind::glance12);
    EXPECT_EQ(Glance::kindForVariant(12), CardKind::glance12);
}

TEST(GlanceTest, NextEventIsTheSoonestTimedEventNotYetBegun)
{
    struct Row
    {
        const char* name;
        std::vector<DashEvent> events;
        std::optional<QString> title;
        QString prefix;
    };
    // Same start as "first" and listed after it, so the tie shows that list order decides.
    DashEvent twin = timed("twin", on(10, 14, 15));
    // An event that began a minute ago is skipped, as are all-day events. Of two upcoming events
    // the sooner wins even when listed second. The prefix is empty for today, "Tomorrow · " for
    // the next day, and a weekday name further out, even eight days ahead.
    const Row rows[] = {
        { "started a minute ago", { timed("past", on(10, 14, 9, 59)) }, std::nullopt, {} },
        { "all day", { timed("allday", on(10, 15), true) }, std::nullopt, {} },
        { "later today", { timed("b", on(10, 16, 9)), timed("a", on(10, 14, 15)) }, QStringLiteral("Event a"), {} },
        { "same start: the first listed", { timed("first", on(10, 14, 15)), twin }, QStringLiteral("Event first"), {} },
        { "tomorrow", { timed("t", on(10, 15, 8)) }, QStringLiteral("Event t"), QStringLiteral("Tomorrow \u00B7 ") },
        { "three days ahead", { timed("s", on(10, 17, 8)) }, QStringLiteral("Event s"),
            QStringLiteral("Saturday \u00B7 ") },
        { "next week", { timed("w", on(10, 22, 8)) }, QStringLiteral("Event w"), QStringLiteral("Thursday \u00B7 ") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSnapshot s = snapshot();
        s.events = row.events;
        const auto next = Glance::nextEvent(s, newYork);
        // Presence must match first; the content checks run only when an event was found.
        ASSERT_EQ(next.has_value(), row.title.has_value());
        if (!next)
            continue;
        EXPECT_EQ(next->title, *row.title);
        EXPECT_EQ(next->dayPrefix, row.prefix);
    }
    // The title is worded for the privacy setting.
    DashSnapshot s = snapshot();
    s.events = { timed("x", on(10, 14, 15)) };
    // Busy privacy replaces the title but keeps the time, written with a narrow no-break space
    // before PM.
    s.settings.privacy = PrivacyMode::busy;
    EXPECT_EQ(Glance::nextEvent(s, newYork)->title, QStringLiteral("Busy"));
    EXPECT_EQ(Glance::nextEvent(s, newYork)->time, QStringLiteral("3:00\u202FPM"));
}

TEST(GlanceTest, SunWidgetShowsTheNextSunriseOrSunset)
{
    // Saturday 31 October: the clocks go back overnight, so tomorrow's sunrise at the same
    // wall time is 25 hours on.
    const Moment sunrise = on(10, 31, 7, 27);
    const Moment sunset = on(10, 31, 17, 52);
    struct Row
    {
        Moment now;
        QString label;
        Moment time;
    };
    // Before sunrise gives that sunrise, between sunrise and sunset gives sunset, and after sunset
    // gives the next day's sunrise at the same wall time.
    for (const Row& row : { Row { on(10, 31, 6), "Sunrise", sunrise }, Row { on(10, 31, 12), "Sunset", sunset },
             Row { on(10, 31, 20), "Sunrise", on(11, 1, 7, 27) } }) {
        SCOPED_TRACE(row.label.toStdString());
        DashSnapshot s = snapshot();
        s.now = row.now;
        s.weather = weather(sunrise, sunset);
        const auto sun = Glance::nextSunEvent(s, newYork);
        ASSERT_TRUE(sun.has_value());
        EXPECT_EQ(sun->label, row.label);
        EXPECT_EQ(sun->time, row.time);
        // The corner shows the time formatted with the "jmm" skeleton over the label; the foot
        // shows the label as its big text.
        const auto corner = Glance::cornerStat(Complication::sun, s, newYork);
        ASSERT_TRUE(corner.has_value());
        EXPECT_EQ(corner->big, newYork.format(row.time, QStringLiteral("jmm")));
        EXPECT_EQ(corner->small, row.label);
        EXPECT_EQ(Glance::footStat(Complication::sun, s, newYork)->big, row.label);
    }
    // No weather, or weather without a sunset, yields nothing.
    EXPECT_FALSE(Glance::nextSunEvent(snapshot(), newYork).has_value());
    DashSnapshot noSunset = snapshot();
    noSunset.weather = weather(sunrise, sunset);
    noSunset.weather->sunset.reset();
    EXPECT_FALSE(Glance::nextSunEvent(noSunset, newYork).has_value());
}

TEST(GlanceTest, CornerAndFooterFigures)
{
    DashSnapshot s = snapshot();
    s.settings.countdowns.clear();
    EXPECT_FALSE(Glance::cornerStat(Complication::countdown, s, newYork).has_value());
    Countdown tomorrow;
    tomorrow.title = QStringLiteral("Field trip");
    tomorrow.date = on(10, 15);
    Countdown later;
    later.title = QStringLiteral("Grandma's visit");
    later.date = on(10, 26);
    // "later" is listed first, but the nearer countdown is shown, and a countdown due the next day
    // is worded "Tomorrow".
    s.settings.countdowns = { later, tomorrow };
    const auto countdown = Glance::cornerStat(Complication::countdown, s, newYork);
    ASSERT_TRUE(countdown.has_value());
    EXPECT_EQ(countdown->big, QStringLiteral("Tomorrow"));
    EXPECT_EQ(countdown->small, QStringLiteral("Field trip"));
    // This phrase comes back unchanged.
    EXPECT_EQ(Glance::bareCountdownText(QStringLiteral("days until Grandma's visit")),
        QStringLiteral("days until Grandma's visit"));

    // The caption is singular only for a count of exactly one; zero takes the plural.
    for (auto [count, caption] :
        { std::pair(0, "things to do"), std::pair(1, "thing to do"), std::pair(2, "things to do") }) {
        s.todos.assign(size_t(count), TodoItem());
        const auto stat = Glance::cornerStat(Complication::todoCount, s, newYork);
        ASSERT_TRUE(stat.has_value());
        EXPECT_EQ(stat->big, QString::number(count));
        EXPECT_EQ(stat->small, QString::fromLatin1(caption));
    }

    // No weather report means no weather foot.
    EXPECT_FALSE(Glance::footStat(Complication::weather, s, newYork).has_value());
    s.weather = weather(on(10, 14, 7), on(10, 14, 18));
    // -0.5 must display as -1°, so a half rounds away from zero here, not to 0.
    s.weather->temperature = -0.5;
    s.weather->code = 3;
    const auto foot = Glance::footStat(Complication::weather, s, newYork);
    ASSERT_TRUE(foot.has_value());
    EXPECT_EQ(foot->big, QStringLiteral("-1\u00B0"));
    EXPECT_EQ(foot->small, weatherCodeText(3));
    // These complications have no corner figure even with weather present.
    for (Complication other : { Complication::updated, Complication::none, Complication::today })
        EXPECT_FALSE(Glance::cornerStat(other, s, newYork).has_value());
}

TEST(GlanceTest, WeatherMarkOnlyWithTheSystemReportShown)
{
    GlanceFace face;
    face.corner = Complication::weather;
    face.slotList = { Complication::today };
    face.footLeft = Complication::none;
    face.footRight = Complication::none;
    DashSnapshot s = snapshot();
    // The mark is due only when the report is marked as the system report and some complication on
    // the face shows weather. That can be the corner, a foot, or any slot, including a fifth slot.
    // hasFooter is true for the mark alone, or for any foot that is not none even if it shows
    // nothing.
    EXPECT_FALSE(Glance::weatherMarkDue(face, s));
    EXPECT_FALSE(Glance::hasFooter(face, s));
    s.weather = weather(on(10, 14, 7), on(10, 14, 18));
    s.weather->fromApple = true;
    EXPECT_TRUE(Glance::weatherMarkDue(face, s));
    EXPECT_TRUE(Glance::hasFooter(face, s)); // the mark alone
    s.weather->fromApple = false;
    EXPECT_FALSE(Glance::hasFooter(face, s));
    face.footLeft = Complication::weather;
    EXPECT_TRUE(Glance::hasFooter(face, s)); // a foot, even one with nothing to show
    s.weather->fromApple = true;
    face.corner = Complication::todoCount;
    face.footLeft = Complication::none;
    EXPECT_FALSE(Glance::weatherMarkDue(face, s));
    face.slotList = { Complication::today, Complication::todo, Complication::news, Complication::month,
        Complication::forecast }; // every slot counts, not only the four drawn
    EXPECT_TRUE(Glance::weatherMarkDue(face, s));
}

TEST(GlanceTest, SlotsShareTheirColumnsRows)
{
    using C = Complication;
    // The second argument is the number of columns, filled in order: three slots in two columns
    // split two then one. A single slot still makes one column, and one column holds every slot.
    EXPECT_EQ(Glance::slotColumns({ C::today, C::todo, C::news }, 2),
        (std::vector<std::vector<Complication>> { { C::today, C::todo }, { C::news } }));
    EXPECT_EQ(Glance::slotColumns({ C::today }, 2).size(), 1u);
    EXPECT_EQ(Glance::slotColumns({ C::today, C::todo }, 1).size(), 1u);

    struct Row
    {
        int slotList, extra;
        double zoom;
        int total;
    };
    // Rows fall as slots are added and as zoom grows. extra is not simply added: 4 slots at zoom
    // 1.0 give 9 rows, and extra -2 gives 8, yet 1 slot with extra 1 gives 14, one more than 13.
    const Row totals[] = {
        { 1, 0, 1.0, 13 },
        { 2, 0, 1.0, 12 },
        { 3, 0, 1.0, 10 },
        { 4, 0, 1.0, 9 },
        { 1, 0, 1.14, 11 },
        { 2, 0, 1.14, 10 },
        { 3, 0, 1.14, 8 },
        { 4, 0, 1.14, 8 },
        { 1, 0, 0.88, 14 },
        { 2, 0, 0.88, 13 },
        { 3, 0, 0.88, 11 },
        { 4, 0, 0.88, 10 },
        { 4, -2, 1.0, 8 },
        { 1, 1, 1.0, 14 },
    };
    for (const Row& row : totals) {
        SCOPED_TRACE(testing::Message() << row.slotList << " slotList, extra " << row.extra << ", zoom " << row.zoom);
        EXPECT_EQ(Glance::rowTotal(row.slotList, row.extra, row.zoom), row.total);
    }

    // A budget never exceeds what a slot wants, and rows a slot doesn't need go to the others.
    // With 10 rows and wants {5,2,9}, the last gets the 3 left. When every slot wants more, rows
    // split evenly with the remainder to the first: 9 over four gives 3,2,2,2. No slots give no
    // budgets.
    EXPECT_EQ(Glance::rowBudgets(10, { 5, 2, 9 }), (std::vector<int> { 5, 2, 3 }));
    EXPECT_EQ(Glance::rowBudgets(9, { 9, 9, 9, 9 }), (std::vector<int> { 3, 2, 2, 2 }));
    EXPECT_EQ(Glance::rowBudgets(8, { 9, 9, 9, 9 }), (std::vector<int> { 2, 2, 2, 2 }));
    EXPECT_EQ(Glance::rowBudgets(13, { 10 }), (std::vector<int> { 10 }));
    EXPECT_TRUE(Glance::rowBudgets(13, {}).empty());
}

TEST(GlanceTest, SlotsStateTheRowsTheyWant)
{
    DashSnapshot s = snapshot();
    using C = Complication;
    // Forecast asks for 3 rows; to-do and today ask for 1 with nothing to list.
    EXPECT_EQ(Glance::rowsWanted(C::forecast, s, newYork), 3);
    EXPECT_EQ(Glance::rowsWanted(C::todo, s, newYork), 1);
    EXPECT_EQ(Glance::rowsWanted(C::today, s, newYork), 1);
    s.headlines.assign(8, Headline());
    s.settings.newsCount = 6;
    // Eight headlines with newsCount 6 want 9 rows.
    EXPECT_EQ(Glance::rowsWanted(C::news, s, newYork), 9);
    // October 2026 takes five weeks, August six.
    EXPECT_EQ(Glance::rowsWanted(C::month, s, newYork), 9);
    s.now = on(8, 14, 10);
    EXPECT_EQ(Glance::rowsWanted(C::month, s, newYork), 10);
    // Three events on consecutive days from now: today wants 1 row, coming up 3, and week 2.
    s.events = { timed("a", on(8, 14, 12)), timed("b", on(8, 15, 12)), timed("c", on(8, 16, 12)) };
    EXPECT_EQ(Glance::rowsWanted(C::today, s, newYork), 1);
    EXPECT_EQ(Glance::rowsWanted(C::comingUp, s, newYork), 3);
    EXPECT_EQ(Glance::rowsWanted(C::week, s, newYork), 2);
}

TEST(GlanceTest, BudgetsBecomeListedItems)
{
    struct Row
    {
        int count, budget, listed;
    };
    for (const Row& row : { Row { 3, 1, 0 }, Row { 3, 3, 3 }, Row { 4, 3, 2 }, Row { 0, 2, 0 } }) {
        SCOPED_TRACE(testing::Message() << row.count << " to-dos, budget " << row.budget);
        // When not all items fit, one row goes to the "more" line: 4 to-dos in 3 rows list 2, and
        // 3 in 1 row list none. Zero to-dos list none.
        EXPECT_EQ(Glance::listedWithMoreLine(row.count, row.budget), row.listed);
    }
    for (const Row& row : { Row { 3, 1, 1 }, Row { 3, 2, 1 }, Row { 3, 3, 3 } }) {
        SCOPED_TRACE(testing::Message() << row.count << " countdowns, budget " << row.budget);
        // Countdowns keep no "more" row: 3 in a budget of 2 list 1, the same as a budget of 1, and
        // all 3 list only when all fit.
        EXPECT_EQ(Glance::countdownsListed(row.count, row.budget), row.listed);
    }
    // For example, 8, 7 and 6 give 4. Lowering the third argument to 2 gives 2, the second to 1
    // gives 1, and no headlines give 0.
    EXPECT_EQ(Glance::headlinesListed(8, 7, 6), 4);
    EXPECT_EQ(Glance::headlinesListed(8, 7, 2), 2);
    EXPECT_EQ(Glance::headlinesListed(8, 1, 6), 1);
    EXPECT_EQ(Glance::headlinesListed(0, 6, 6), 0);
}
