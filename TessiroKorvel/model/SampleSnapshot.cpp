/*
 * Builds the built-in sample snapshot. SampleDays turns day offsets and clock times into moments
 * counted from the start of today. Private builders then make a week of events, a month list that
 * adds outings to those events, a weather report, to-dos and headlines from it. makeSample fills a
 * DashSnapshot from them and must build the week before the month. The sample people are made once
 * per run and reused.
 */
#include "TessiroKorvel/model/DashSnapshot.h"

#include <QStringList>
#include <algorithm>

// The built-in sample snapshot: constants laid out around the moment asked for.

namespace korvel {

namespace {

class SampleDays
{
public:
    // m_today is the start of the day that holds now; every offset in at counts from it, so day 0
    // at 0:00 is that start.
    SampleDays(const LocalCalendar& calendar, Moment now)
        : m_calendar(calendar)
        , m_today(calendar.startOfDay(now))
    {
    }

    // hour:minute on the calendar day `day` days after today. Should the calendar not
    // form the date, whole days and hours stand in, so the sample is never half built.
    Moment at(int day, int hour, int minute = 0) const
    {
        // Both addingDays and settingTime may give nothing; the calendar's answer is used only
        // when both succeed.
        if (const auto date = m_calendar.addingDays(m_today, day)) {
            if (const auto time = m_calendar.settingTime(*date, hour, minute))
                return *time;
        }
        // The fallback ignores daylight-saving shifts. Day 1 at 9:30 lands at m_today plus 86400 +
        // 32400 + 1800 = 120600 seconds.
        return m_today.plusSeconds(day * 86400.0 + hour * 3600.0 + minute * 60.0);
    }

private:
    // Held by reference, so the calendar must outlive this object, as it does inside makeSample.
    const LocalCalendar& m_calendar;
    Moment m_today;
};

DashEvent event(
    const char* id, const char* title, Moment start, Moment end, bool allDay, const char* color, bool busyOnly = false)
{
    // Ids and colours are read as Latin-1 and titles as UTF-8. Location, category and calendar
    // keep their default values.
    DashEvent e;
    e.id = QString::fromLatin1(id);
    e.title = QString::fromUtf8(title);
    e.start = start;
    e.end = end;
    e.isAllDay = allDay;
    e.colorHex = QString::fromLatin1(color);
    e.busyOnly = busyOnly;
    return e;
}

DashEvent outing(const char* id, const char* title, Moment start, Moment end, bool allDay, const char* color,
    const char* location, const char* category, const char* calendar)
{
    // An outing is an event that also carries a place, a category and a calendar name. It is never
    // busy-only, since busyOnly keeps its default.
    DashEvent e = event(id, title, start, end, allDay, color);
    e.location = QString::fromUtf8(location);
    e.category = QString::fromUtf8(category);
    e.calendar = QString::fromUtf8(calendar);
    return e;
}

void sortByStartThenTitle(std::vector<DashEvent>& events)
{
    // Earlier starts come first, and ties on start go alphabetically by title. The sort is stable,
    // so events equal in both keep their listed order.
    std::stable_sort(events.begin(), events.end(), [](const DashEvent& a, const DashEvent& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.title < b.title;
    });
}

std::vector<DashEvent> sampleWeek(const SampleDays& d)
{
    // Twelve events spread over today and the next six days. s1 is all-day, from today's start to
    // tomorrow's, and s6 is the only busy-only one. s12 repeats s4's practice on day 5 and is
    // listed last, so the sort has to place it.
    std::vector<DashEvent> events {
        event("s1", "Recycling goes out", d.at(0, 0), d.at(1, 0), true, "#5E9C6A"),
        event("s2", "Dentist checkup", d.at(0, 9), d.at(0, 10), false, "#4A7FB5"),
        event("s3", "Lunch with Eli", d.at(0, 12, 30), d.at(0, 13, 30), false, "#D9644A"),
        event("s4", "Soccer practice", d.at(0, 17, 30), d.at(0, 18, 45), false, "#5E9C6A"),
        event("s5", "Troop 42 meeting", d.at(0, 19), d.at(0, 20, 30), false, "#8E5B8C"),
        event("s6", "Quarterly review", d.at(1, 10), d.at(1, 11), false, "#4A7FB5", true),
        event("s7", "Halloween party", d.at(2, 18), d.at(2, 21), false, "#D9644A"),
        event("s8", "Trick-or-treat", d.at(3, 17), d.at(3, 19), false, "#D9644A"),
        event("s9", "Pancake breakfast", d.at(4, 8), d.at(4, 10), false, "#8E5B8C"),
        event("s10", "Piano lesson", d.at(5, 16), d.at(5, 16, 45), false, "#5E9C6A"),
        event("s11", "Book club", d.at(6, 19), d.at(6, 21), false, "#4A7FB5"),
        event("s12", "Soccer practice", d.at(5, 17, 30), d.at(5, 18, 45), false, "#5E9C6A"),
    };
    // After sorting, s12 (day 5, 17:30) comes right after s10 (day 5, 16:00).
    sortByStartThenTitle(events);
    return events;
}

std::vector<DashEvent> sampleMonth(const SampleDays& d, const std::vector<DashEvent>& week)
{
    std::vector<DashEvent> events;
    // Copies each week event and files the copy under Family; the week list passed in is left
    // unchanged.
    for (DashEvent e : week) {
        e.calendar = QStringLiteral("Family");
        events.push_back(std::move(e));
    }
    // Eight outings from day 7 to day 72. Several span days: m1 runs from day 7 at 17:30 to day 9
    // at noon. m6 is all-day, and an empty location means none is given.
    const DashEvent outings[] = {
        outing("m1", "Lakeside campout", d.at(7, 17, 30), d.at(9, 12), false, "#5E9C6A", "Lakeside State Park",
            "Campout", "Troop 42"),
        outing("m2", "Troop meeting", d.at(10, 19), d.at(10, 20, 30), false, "#5E9C6A", "Elm Street Church", "Meeting",
            "Troop 42"),
        outing("m3", "Merit badge college", d.at(14, 8), d.at(14, 16), false, "#8E5B8C", "", "Day Trip", "Crew 42"),
        outing("m4", "Troop meeting", d.at(17, 19), d.at(17, 20, 30), false, "#5E9C6A", "Elm Street Church", "Meeting",
            "Troop 42"),
        outing("m5", "Friendsgiving at Camp Alder", d.at(21, 17, 30), d.at(23, 12), false, "#4A7FB5", "Camp Alder",
            "Campout", "Family"),
        outing("m6", "Thanksgiving", d.at(27, 0), d.at(28, 0), true, "#D9644A", "", "Holiday", "Family"),
        outing("m7", "Winter camp at Pine Ridge", d.at(58, 17, 30), d.at(61, 12), false, "#5E9C6A",
            "Pine Ridge Scout Reservation", "Winter Camp", "Troop 42"),
        outing("m8", "Cedar Lodge campout", d.at(70, 17, 30), d.at(72, 12), false, "#8E5B8C", "Cedar Lodge", "Campout",
            "Crew 42"),
    };
    events.insert(events.end(), std::begin(outings), std::end(outings));
    // Sorted again after the append, so the outings fall into place among the week's events by
    // start.
    sortByStartThenTitle(events);
    return events;
}

WeatherReport sampleWeather(const DashSettings& settings, Moment now, const SampleDays& d)
{
    WeatherReport report;
    // The chosen place's name when the settings have one, otherwise a fixed made-up town.
    report.placeName = settings.place ? settings.place->name : QStringLiteral("Riverton");
    report.unit = settings.tempUnit; // the numbers stay as they are in either unit
    report.fetched = now;
    report.temperature = 68;
    report.feelsLike = 66;
    report.code = 2;
    report.isDay = true;
    report.windSpeed = 8;
    report.humidity = 48;
    report.sunrise = d.at(0, 7, 12);
    report.sunset = d.at(0, 18, 4);
    report.fromApple = false; // the forecast service fills Korvel's weather, never the system's
    struct Day
    {
        int code;
        double high, low;
        int precipChance;
    };
    // Seven days of code, high, low and chance of precipitation, kept the same whichever unit is
    // set.
    const Day days[] = { { 2, 72, 55, 10 }, { 0, 75, 57, 0 }, { 61, 64, 50, 80 }, { 3, 61, 46, 20 }, { 1, 66, 48, 5 },
        { 80, 70, 54, 60 }, { 0, 73, 56, 0 } };
    // Day i is stamped at midnight of the day i days after today, so the first entry is today.
    for (int i = 0; i < 7; ++i)
        report.days.push_back({ d.at(i, 0), days[i].code, days[i].high, days[i].low, days[i].precipChance });
    return report;
}

std::vector<TodoItem> sampleTodos(const SampleDays& d)
{
    struct Row
    {
        const char* id;
        const char* title;
        std::optional<int> dueDay;
        const char* color;
    };
    // Three to-dos fall due today, tomorrow and the day after, and two have no due date. The name
    // before each colon is part of the title as written.
    const Row rows[] = {
        { "t1", "Nora: Return library books", 0, "#D9644A" },
        { "t2", "dad: Buy pumpkins", 1, "#D9644A" },
        { "t3", "Mom: Sign permission slip", 2, "#4A7FB5" },
        { "t4", "Hardware store: furnace filters", std::nullopt, "#5E9C6A" },
        { "t5", "Eli: Call Grandma", std::nullopt, "#8E5B8C" },
    };
    std::vector<TodoItem> items;
    for (const Row& row : rows) {
        TodoItem item;
        item.id = QString::fromLatin1(row.id);
        item.title = QString::fromUtf8(row.title);
        // A due to-do falls due at midnight of its day; without dueDay, due is left unset.
        if (row.dueDay)
            item.due = d.at(*row.dueDay, 0);
        item.colorHex = QString::fromLatin1(row.color);
        item.listName = QStringLiteral("Family");
        items.push_back(std::move(item));
    }
    // samplePeople is built once per run, so every sample made in a run passes the same people,
    // ids included.
    return tagTodoAssignees(DashSnapshot::samplePeople(), items);
}

std::vector<Headline> sampleHeadlines(Moment now)
{
    struct Row
    {
        const char* title;
        double hoursAgo;
    };
    const Row rows[] = {
        { "City council approves the riverfront greenway extension", 0.6 },
        { "Library opens a weekend robotics club for kids", 1.4 },
        { "Cooler air arrives Friday after a warm week", 2.1 },
        { "High school band heads to the state finals", 3.5 },
        { "New bike lanes open downtown this weekend", 5.2 },
        { "Farmers market adds evening hours through November", 7.8 },
        { "Zoo welcomes two red panda cubs", 9.0 },
    };
    std::vector<Headline> out;
    for (int i = 0; i < 7; ++i) {
        Headline headline;
        headline.title = QString::fromUtf8(rows[i].title);
        // Rows 1 and 4 (i % 3 == 1) take the second source; the other five take the first.
        headline.source = i % 3 == 1 ? QStringLiteral("Sample World") : QStringLiteral("Sample News");
        // Each headline is dated the given hours before now: row 0, at 0.6 hours, is 2160 seconds
        // back.
        headline.published = now.plusSeconds(-rows[i].hoursAgo * 3600.0);
        // The links sample-0 to sample-6 differ, and id prefers the link, so each headline gets
        // its own id.
        headline.link = QStringLiteral("sample-") + QString::number(i);
        out.push_back(std::move(headline));
    }
    return out;
}

} // namespace

const std::vector<TodoPerson>& DashSnapshot::samplePeople()
{
    static const std::vector<TodoPerson> people = [] {
        const char* names[] = { "Nora", "Dad", "Mom", "Eli" };
        std::vector<TodoPerson> list;
        for (int i = 0; i < 4; ++i) {
            TodoPerson person;
            person.id = Uuid::random();
            person.name = QString::fromLatin1(names[i]);
            person.colorHex = TodoPerson::colors()[std::size_t(i)];
            list.push_back(std::move(person));
        }
        return list;
    }();
    return people;
}

DashSnapshot DashSnapshot::makeSample(const DashSettings& settings, Moment now, const LocalCalendar& calendar)
{
    const SampleDays days(calendar, now);
    DashSnapshot snapshot;
    snapshot.now = now;
    // The settings are stored whole, and sampleWeather also takes its place name and unit from
    // them.
    snapshot.settings = settings;
    snapshot.events = sampleWeek(days);
    // Needs the week's events already in place, since the month list starts as a copy of them.
    snapshot.monthEvents = sampleMonth(days, snapshot.events);
    snapshot.weather = sampleWeather(settings, now, days);
    snapshot.todos = sampleTodos(days);
    // A fixed title for the to-do card, whatever lists exist.
    snapshot.todoTitle = QStringLiteral("To do");
    snapshot.headlines = sampleHeadlines(now);
    return snapshot;
}

} // namespace korvel
