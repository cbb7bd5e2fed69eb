/*
 * Turns a snapshot's calendar events into the worded rows the agenda cards draw: today's list, the
 * next days that have events, and an upcoming list across several days. Each builder takes local
 * calendar days from the start of today through dayAt, picks the events that overlap each day with
 * eventsOn, orders them with sortAgendaEvents and words each one through row under the snapshot's
 * privacy setting. Lists are capped, and the events left without a row are counted as overflow.
 * The empty-list sentence turns into a prompt when no calendar and no enabled subscription is
 * chosen.
 */
#include "TessiroKorvel/cards/Agenda.h"

#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/SortDashEvents.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace korvel {

// Hashes the same five fields the defaulted operator== compares, so rows that compare equal hash
// alike.
size_t qHash(const AgendaRow& row, size_t seed) noexcept
{
    return qHashMulti(seed, row.id, row.time, row.title, row.colorHex, row.muted);
}

void sortAgendaEvents(std::vector<DashEvent>& events)
{
    sortDashEventArray(events, [](const DashEvent& a, const DashEvent& b) {
        if (a.isAllDay != b.isAllDay)
            return a.isAllDay;
        if (a.start != b.start)
            return a.start < b.start;
        return QString::compare(a.title, b.title, Qt::CaseSensitive) < 0;
    });
}

namespace Agenda {

namespace {

// A half-open span of one local day: from start up to, but not including, next.
struct Day
{
    Moment start;
    Moment next;
};

// Days stay whole across clock changes: the next day is a calendar day added to a start of day.
Day dayAt(Moment todayStart, int offset, const LocalCalendar& calendar)
{
    // When the calendar cannot add the days, the day falls back onto today's start; when it cannot
    // add one more, the day is taken as 86400 seconds long.
    const Moment start = offset == 0 ? todayStart : calendar.addingDays(todayStart, offset).value_or(todayStart);
    const Moment next = calendar.addingDays(start, 1).value_or(start.plusSeconds(86400));
    return { start, next };
}

bool overlaps(const DashEvent& event, const Day& day)
{
    // Both ends are exclusive, so an event that ends exactly at the day's start, such as one
    // ending at midnight, counts only for the day before.
    return event.start < day.next && event.end > day.start;
}

std::vector<DashEvent> eventsOn(const DashSnapshot& snapshot, const Day& day)
{
    std::vector<DashEvent> out;
    for (const DashEvent& event : snapshot.events)
        if (overlaps(event, day))
            out.push_back(event);
    return out;
}

QString dayLabel(int offset, Moment dayStart, const LocalCalendar& calendar)
{
    if (offset == 0)
        return QStringLiteral("Today");
    if (offset == 1)
        return QStringLiteral("Tmrw");
    return calendar.format(dayStart, QStringLiteral("EEE"));
}

} // namespace

bool hasNoCalendars(const DashSnapshot& snapshot)
{
    const auto& subscriptions = snapshot.settings.subscriptions;
    return snapshot.settings.calendarIDs.empty()
        && std::none_of(subscriptions.begin(), subscriptions.end(), [](const auto& s) { return s.enabled; });
}

QString UpcomingRow::id() const
{
    const double seconds = day.unixSeconds();
    QString text;
    // Whole seconds get a ".0" suffix, so 1700000000 reads "1700000000.0" and the id becomes
    // "1700000000.0|" plus the row id; the 1e16 bound keeps the qint64 cast in range, and larger
    // or fractional values use the shortest form.
    if (seconds == std::trunc(seconds) && std::abs(seconds) < 1e16)
        text = QString::number(qint64(seconds)) + QStringLiteral(".0");
    else
        text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    return text + QLatin1Char('|') + row.id;
}

AgendaRow row(const DashEvent& event, PrivacyMode privacy, bool compact, const LocalCalendar& calendar)
{
    AgendaRow out;
    out.id = event.id;
    out.colorHex = event.colorHex;
    if (event.isAllDay)
        out.time = QStringLiteral("All day");
    else
        out.time
            = compact ? compactTimeText(event.start, calendar) : calendar.format(event.start, QStringLiteral("jmm"));
    const QString title = event.title.isEmpty() ? QStringLiteral("Untitled") : event.title;
    switch (privacy.value()) {
    case PrivacyMode::titles:
        out.title = event.busyOnly ? QStringLiteral("Busy") : title;
        out.muted = event.busyOnly;
        break;
    case PrivacyMode::timesOnly:
        // All-day events get no title here; timed ones show their end instead, as "– " plus the
        // compact time or "Until " plus the full time.
        if (event.isAllDay)
            out.title = QString();
        else if (compact)
            out.title = QStringLiteral("\u2013 ") + compactTimeText(event.end, calendar);
        else
            out.title = QStringLiteral("Until ") + calendar.format(event.end, QStringLiteral("jmm"));
        out.muted = true;
        break;
    case PrivacyMode::busy:
        out.title = QStringLiteral("Busy");
        out.muted = true;
        break;
    }
    return out;
}

Today today(const DashSnapshot& snapshot, int maxRows, const LocalCalendar& calendar)
{
    // A maxRows below 1 is treated as 1.
    maxRows = std::max(maxRows, 1);
    const Moment now = snapshot.now;
    const Moment todayStart = calendar.startOfDay(now);
    const Day today = dayAt(todayStart, 0, calendar);

    const std::vector<DashEvent> todays = eventsOn(snapshot, today);
    std::vector<DashEvent> remaining;
    for (const DashEvent& event : todays)
        if (event.isAllDay || event.end > now)
            remaining.push_back(event);

    Today out;
    std::vector<DashEvent> list = remaining;
    out.heading = calendar.format(now, QStringLiteral("EEEE"));
    out.subheading = calendar.format(now, QStringLiteral("MMMMd"));
    // Chosen from all of today's events, not the remaining ones, so "Nothing else" appears once
    // every event today has ended.
    out.empty = todays.empty() ? QStringLiteral("Nothing on the calendar today.")
                               : QStringLiteral("Nothing else on the calendar today.");

    const bool timedLeft
        = std::any_of(remaining.begin(), remaining.end(), [](const DashEvent& e) { return !e.isAllDay; });
    // With only all-day events or nothing left, from 17:00 tomorrow's full list replaces today's,
    // so a still-running all-day event stops being shown.
    if (!timedLeft && calendar.hour(now) >= 17) {
        const Day tomorrow { today.next, calendar.addingDays(today.next, 1).value_or(today.next.plusSeconds(86400)) };
        list = eventsOn(snapshot, tomorrow);
        out.heading = QStringLiteral("Tomorrow");
        out.subheading = calendar.format(tomorrow.start, QStringLiteral("EEEEMMMMd"));
        out.empty = QStringLiteral("Nothing on the calendar tomorrow.");
    }
    // Overrides whichever empty sentence was picked above.
    if (hasNoCalendars(snapshot))
        out.empty = QStringLiteral("No calendars chosen yet.");

    sortAgendaEvents(list);
    const int n = int(list.size());
    // An overflowing list gives up one more row: 7 events with maxRows 5 give 4 rows and overflow
    // 3; with maxRows 1, no rows and overflow 7.
    const int shown = n > maxRows ? maxRows - 1 : n;
    out.overflow = n - shown;
    for (int i = 0; i < shown; ++i)
        out.rows.push_back(row(list[size_t(i)], snapshot.settings.privacy, false, calendar));
    return out;
}

std::vector<WeekDay> weekDays(const DashSnapshot& snapshot, int count, int rowsPerDay, const LocalCalendar& calendar)
{
    std::vector<WeekDay> out;
    const Moment todayStart = calendar.startOfDay(snapshot.now);
    // A negative rowsPerDay acts as 0, so days are still listed with all their events in overflow.
    rowsPerDay = std::max(rowsPerDay, 0);
    // Only days one to seven ahead are tried and empty days are skipped, so fewer than `count`
    // entries can come back, and a `count` of 0 or less gives none.
    for (int offset = 1; offset <= 7 && int(out.size()) < count; ++offset) {
        const Day day = dayAt(todayStart, offset, calendar);
        std::vector<DashEvent> events = eventsOn(snapshot, day);
        if (events.empty())
            continue;
        sortAgendaEvents(events);
        WeekDay entry;
        entry.date = day.start;
        entry.label = offset == 1 ? QStringLiteral("Tmrw") : calendar.format(day.start, QStringLiteral("EEE"));
        const int shown = std::min(int(events.size()), rowsPerDay);
        for (int i = 0; i < shown; ++i)
            entry.rows.push_back(row(events[size_t(i)], snapshot.settings.privacy, true, calendar));
        entry.overflow = int(events.size()) - shown;
        out.push_back(std::move(entry));
    }
    return out;
}

Upcoming upcoming(const DashSnapshot& snapshot, int days, int maxRows, const LocalCalendar& calendar)
{
    days = std::max(days, 1);
    const Moment now = snapshot.now;
    const Moment todayStart = calendar.startOfDay(now);
    std::unordered_set<QString> listed;
    std::vector<UpcomingRow> rows;
    for (int offset = 0; offset < days; ++offset) {
        const Day day = dayAt(todayStart, offset, calendar);
        std::vector<DashEvent> events;
        for (const DashEvent& event : eventsOn(snapshot, day))
            if (offset != 0 || event.isAllDay || event.end > now)
                events.push_back(event);
        sortAgendaEvents(events);
        const QString label = dayLabel(offset, day.start, calendar);
        bool first = true;
        for (const DashEvent& event : events) {
            // An event spanning several days is listed once, under the first day in the window it
            // overlaps; if all of a day's events were listed earlier, that day gets no label at
            // all.
            if (!listed.insert(event.id).second)
                continue;
            UpcomingRow entry;
            entry.day = day.start;
            if (first)
                entry.dayLabel = label;
            first = false;
            entry.row = row(event, snapshot.settings.privacy, true, calendar);
            rows.push_back(std::move(entry));
        }
    }
    Upcoming out;
    const int n = int(rows.size());
    if (n > maxRows) {
        // Unlike today(), maxRows is not clamped, so a maxRows of 0 or less keeps no rows and
        // counts all of them as overflow; 10 rows with maxRows 6 keep 5 and overflow 5.
        const int kept = std::max(maxRows - 1, 0);
        rows.resize(size_t(kept));
        out.overflow = n - kept;
    }
    out.rows = std::move(rows);
    out.empty = hasNoCalendars(snapshot) ? QStringLiteral("No calendars chosen yet.")
                                         : QStringLiteral("Nothing on the calendar the next few days.");
    return out;
}

QString todoDueLabel(Moment due, bool dueHasTime, Moment now, const LocalCalendar& calendar)
{
    // Dates, not 24-hour spans: a day whose midnight was skipped is shorter.
    const int d = calendar.daysBetweenDates(now, due);
    // A due time earlier today still gives 0 and shows its time; only an earlier date is
    // "Overdue".
    if (d < 0)
        return QStringLiteral("Overdue");
    if (d == 0)
        return dueHasTime ? calendar.format(due, QStringLiteral("jmm")) : QStringLiteral("Today");
    if (d == 1)
        return QStringLiteral("Tomorrow");
    // Two to six days ahead shows the weekday; from seven days on, month and day, so a weekday
    // name never stands for two dates.
    if (d <= 6)
        return calendar.format(due, QStringLiteral("EEE"));
    return calendar.format(due, QStringLiteral("MMMd"));
}

} // namespace Agenda
} // namespace korvel
