/*
 * Pins the sample dashboard that DashSnapshot::makeSample builds from settings, a moment and a
 * LocalCalendar: which events, month events, to-dos, weather and headlines it holds, their ids,
 * titles, order and times. Every expected time is worked out through the same calendar, so the
 * tests follow its time zone, including a day whose midnight is skipped. The helpers look events
 * up by id or list ids in order, so tests can check both content and sequence.
 */
#include "TessiroKorvel/model/DashSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvel;

namespace {

// Every expected time in the tests is computed through this calendar, so its zone sets what
// midnight and each clock time mean.
const LocalCalendar newYork(QStringLiteral("America/New_York"), QStringLiteral("en_US"));

// Monday, 26 October 2026, 10:00.
const Moment mondayTen = *newYork.date(2026, 10, 26, 10, 0);

// Finds the event with the given id; a missing id is recorded as a test failure labelled with that
// id.
const DashEvent& byId(const std::vector<DashEvent>& events, const char* id)
{
    const auto it = std::find_if(
        events.begin(), events.end(), [&](const DashEvent& e) { return e.id == QString::fromLatin1(id); });
    EXPECT_NE(it, events.end()) << id;
    return *it;
}

// Lists the ids in the order the events are held, so one comparison checks both content and order.
QStringList ids(const std::vector<DashEvent>& events)
{
    QStringList out;
    for (const DashEvent& e : events)
        out << e.id;
    return out;
}

} // namespace

TEST(SampleSnapshotTest, LaysTheFamilyWeekOutAroundTheMoment)
{
    const DashSnapshot sample = DashSnapshot::makeSample(DashSettings::defaults(), mondayTen, newYork);
    EXPECT_EQ(sample.now, mondayTen);
    // Events 0 to 4 fall on the moment's own day, some of them before 10:00, so the sample keeps
    // the earlier events of the current day.
    ASSERT_EQ(sample.events.size(), 12u);
    EXPECT_EQ(sample.events[0].title, QStringLiteral("Recycling goes out"));
    EXPECT_TRUE(sample.events[0].isAllDay);
    EXPECT_EQ(sample.events[0].start, newYork.startOfDay(mondayTen));
    EXPECT_EQ(sample.events[1].title, QStringLiteral("Dentist checkup"));
    EXPECT_EQ(sample.events[1].start, *newYork.date(2026, 10, 26, 9, 0));
    EXPECT_EQ(sample.events[4].start, *newYork.date(2026, 10, 26, 19, 0)); // the day's last
    const DashEvent& review = byId(sample.events, "s6");
    EXPECT_EQ(review.start, *newYork.date(2026, 10, 27, 10, 0));
    EXPECT_TRUE(review.busyOnly);
    EXPECT_EQ(ids(sample.events),
        (QStringList { "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10", "s12", "s11" }));
    for (const DashEvent& e : sample.events) {
        // Week events carry no calendar, category or location, and each one must start before it
        // ends.
        EXPECT_TRUE(e.calendar.isEmpty() && e.category.isEmpty() && e.location.isEmpty()) << e.id.toStdString();
        EXPECT_LT(e.start, e.end);
    }

    EXPECT_EQ(sample.todoTitle, QStringLiteral("To do"));
    // The sample leaves backgrounds, collages and notes empty and has no evening data.
    EXPECT_TRUE(sample.backgrounds.empty() && sample.collages.empty() && sample.notes.empty());
    EXPECT_FALSE(sample.evening.has_value());
}

TEST(SampleSnapshotTest, MonthHoldsTheWeekAndTheOutingsInTimeOrder)
{
    const DashSnapshot sample = DashSnapshot::makeSample(DashSettings::defaults(), mondayTen, newYork);
    // Month events must be in non-decreasing start order.
    ASSERT_EQ(sample.monthEvents.size(), 20u);
    EXPECT_TRUE(std::is_sorted(sample.monthEvents.begin(), sample.monthEvents.end(),
        [](const DashEvent& a, const DashEvent& b) { return a.start < b.start; }));
    for (const DashEvent& e : sample.events) {
        DashEvent family = e;
        // Each week event reappears among the month events unchanged except that its calendar is
        // set to "Family".
        family.calendar = QStringLiteral("Family");
        EXPECT_EQ(byId(sample.monthEvents, e.id.toLatin1().constData()), family);
    }
    const DashEvent& m2 = byId(sample.monthEvents, "m2");
    const DashEvent& m4 = byId(sample.monthEvents, "m4");
    EXPECT_EQ(m2.title, m4.title);
    // m2 and m4 share a title but fall on different days.
    EXPECT_FALSE(newYork.isSameDay(m2.start, m4.start));
    EXPECT_EQ(byId(sample.monthEvents, "m7").location, QStringLiteral("Pine Ridge Scout Reservation"));
    // Thanksgiving, all day on day 27.
    EXPECT_EQ(byId(sample.monthEvents, "m6").start, *newYork.date(2026, 11, 22, 0, 0));

    QStringList outings;
    for (const DashEvent& e : sample.monthEvents) {
        // Only month events that outingCategory recognises under this calendar are counted as
        // outings.
        if (e.outingCategory(newYork))
            outings << e.id;
    }
    EXPECT_EQ(outings, (QStringList { "m1", "m5", "m7", "m8" }));
}

TEST(SampleSnapshotTest, WeatherUsesThePlaceNameAndTheNumbersAsTheyAre)
{
    DashSettings settings = DashSettings::defaults();
    const DashSnapshot plain = DashSnapshot::makeSample(settings, mondayTen, newYork);
    ASSERT_TRUE(plain.weather.has_value());
    // With the default settings the report is named after the default place.
    EXPECT_EQ(plain.weather->placeName, QStringLiteral("Riverton"));

    settings.place = WeatherPlace { QStringLiteral("Hamburg"), QStringLiteral("Germany"), 53.55, 9.99 };
    settings.tempUnit = TempUnit::celsius;
    const DashSnapshot sample = DashSnapshot::makeSample(settings, mondayTen, newYork);
    const WeatherReport& report = *sample.weather;
    EXPECT_EQ(report.placeName, QStringLiteral("Hamburg"));
    EXPECT_EQ(report.unit, TempUnit::celsius);
    // The sample numbers are kept as they are when the unit is Celsius: the temperature stays 68,
    // and the day rows below keep their values.
    EXPECT_EQ(report.temperature, 68);
    EXPECT_EQ(report.fetched, mondayTen);
    // Sunrise and sunset are clock times on the moment's day in the calendar's zone; giving the
    // place Hamburg's coordinates does not change them.
    EXPECT_EQ(report.sunrise, newYork.date(2026, 10, 26, 7, 12));
    EXPECT_EQ(report.sunset, newYork.date(2026, 10, 26, 18, 4));
    ASSERT_EQ(report.days.size(), 7u);
    EXPECT_EQ(report.days[0], (DayForecast { newYork.startOfDay(mondayTen), 2, 72, 55, 10 }));
    EXPECT_EQ(report.days[5], (DayForecast { *newYork.date(2026, 10, 31), 80, 70, 54, 60 }));
}

TEST(SampleSnapshotTest, AssignsTheTaggedToDosToTheSamplePeople)
{
    const DashSnapshot sample = DashSnapshot::makeSample(DashSettings::defaults(), mondayTen, newYork);
    const auto& people = DashSnapshot::samplePeople();
    ASSERT_EQ(people.size(), 4u);
    // Five to-dos with ids t1 to t5 and four sample people; the rows give each to-do's title, the
    // expected assignee and colour.
    ASSERT_EQ(sample.todos.size(), 5u);
    struct Row
    {
        const char* title;
        const char* assignee; // nullptr: none
        const char* color;
    };
    const Row rows[] = {
        { "Return library books", "Nora", "#3E7CC9" },
        { "Buy pumpkins", "Dad", "#1FA99D" },
        { "Sign permission slip", "Mom", "#8E5AB5" },
        { "Hardware store: furnace filters", nullptr, nullptr },
        { "Call Grandma", "Eli", "#D9693A" },
    };
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(rows[i].title);
        const TodoItem& todo = sample.todos[i];
        EXPECT_EQ(todo.id, QStringLiteral("t%1").arg(i + 1));
        EXPECT_EQ(todo.title, QString::fromUtf8(rows[i].title));
        EXPECT_EQ(todo.listName, QStringLiteral("Family"));
        if (rows[i].assignee) {
            EXPECT_EQ(todo.assignee, QString::fromLatin1(rows[i].assignee));
            EXPECT_EQ(todo.assigneeColorHex, QString::fromLatin1(rows[i].color));
            const auto person = std::find_if(
                people.begin(), people.end(), [&](const TodoPerson& p) { return p.name == todo.assignee; });
            ASSERT_NE(person, people.end());
            // The assignee id is the text form of the matching sample person's UUID, found by
            // name.
            EXPECT_EQ(todo.assigneeID, Uuid::toText(person->id));
        } else {
            // assignee, assigneeID and assigneeColorHex are all optional and stay absent for an
            // unassigned to-do.
            EXPECT_FALSE(todo.assignee || todo.assigneeID || todo.assigneeColorHex);
        }
    }
    // Only the second to-do is due, at midnight of the day after the moment; the fourth and fifth
    // have no due moment.
    EXPECT_EQ(sample.todos[1].due, newYork.date(2026, 10, 27, 0, 0));
    EXPECT_FALSE(sample.todos[3].due || sample.todos[4].due);
}

TEST(SampleSnapshotTest, HeadlinesAreDatedBackFromTheMoment)
{
    const DashSnapshot sample = DashSnapshot::makeSample(DashSettings::defaults(), mondayTen, newYork);
    ASSERT_EQ(sample.headlines.size(), 7u);
    // The newest headline is 36 minutes old and the oldest, at index 6, is nine hours old.
    EXPECT_EQ(sample.headlines[0].published, mondayTen.plusSeconds(-36 * 60));
    EXPECT_EQ(sample.headlines[6].published, mondayTen.plusSeconds(-9 * 3600));
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sample.headlines[i].source,
            i == 1 || i == 4 ? QStringLiteral("Sample World") : QStringLiteral("Sample News"));
        EXPECT_EQ(sample.headlines[i].link, QStringLiteral("sample-%1").arg(i));
        EXPECT_FALSE(sample.headlines[i].title.isEmpty());
    }
}

TEST(SampleSnapshotTest, SameInputsGiveTheSameSample)
{
    DashSettings settings = DashSettings::defaults();
    const DashSnapshot a = DashSnapshot::makeSample(settings, mondayTen, newYork);
    const DashSnapshot b = DashSnapshot::makeSample(settings, mondayTen, newYork);
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.monthEvents, b.monthEvents);
    EXPECT_EQ(a.todos, b.todos);
    EXPECT_EQ(a.weather->days, b.weather->days);
    EXPECT_EQ(a.weather->sunrise, b.weather->sunrise);
    EXPECT_EQ(a.weather->placeName, b.weather->placeName);
    ASSERT_EQ(a.headlines.size(), b.headlines.size());
    for (std::size_t i = 0; i < a.headlines.size(); ++i) {
        EXPECT_EQ(a.headlines[i].title, b.headlines[i].title);
        EXPECT_EQ(a.headlines[i].published, b.headlines[i].published);
    }
    // The snapshot keeps an equal copy of the settings it was built from.
    EXPECT_TRUE(a.settings == settings);
}

TEST(SampleSnapshotTest, SkippedTimesMoveToTheNextExistingOne)
{
    // In Santiago the clocks skip from midnight to 01:00 on 6 September 2026.
    const LocalCalendar santiago(QStringLiteral("America/Santiago"), QStringLiteral("es_CL"));
    // The moment falls on the day before the skipped midnight, so the all-day event ends on the
    // next day's first existing time.
    const Moment dayBefore = *santiago.date(2026, 9, 5, 15, 0);
    const DashSnapshot sample = DashSnapshot::makeSample(DashSettings::defaults(), dayBefore, santiago);
    EXPECT_EQ(sample.events.size(), 12u);
    EXPECT_EQ(sample.monthEvents.size(), 20u);
    const DashEvent& recycling = byId(sample.events, "s1");
    EXPECT_EQ(recycling.end, *santiago.date(2026, 9, 6, 1, 0));
    // From midnight on the 5th to 01:00 on the 6th, with the clocks jumping forward one hour, is
    // 24 real hours.
    EXPECT_EQ(recycling.end.secondsSince(recycling.start), 24 * 3600);
    // The second weather day starts at the same moment the recycling event ends.
    EXPECT_EQ(sample.weather->days[1].date, recycling.end);
    // s6 still falls on the day after the moment at 10:00, as it did for the New York Monday.
    EXPECT_EQ(byId(sample.events, "s6").start, *santiago.date(2026, 9, 6, 10, 0));
}
