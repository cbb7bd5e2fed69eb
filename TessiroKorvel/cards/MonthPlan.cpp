/*
 * Turns a snapshot's events into a MonthPlan: localised month and year names, weekday headers
 * rotated to the calendar's first weekday, and up to six week rows of day cells. Each week also
 * gets bars for the events that touch it, and the plan collects the calendar sources seen within
 * the month. make builds everything in one pass per week. assignLanes is a separate step that
 * packs each week's bars under a lane limit and counts what it drops per day, so a caller can run
 * it once it knows its size. make and dayColors both read monthEvents when it is non-empty and
 * events otherwise.
 */
#include "TessiroKorvel/cards/MonthPlan.h"

#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/SortDashEvents.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <algorithm>

namespace korvel {

namespace {

// Six days in seconds (6 × 86400). Timed events at least this long show their dates as MMMd rather
// than as weekday names.
constexpr double sixDays = 518400;

// The event's last moment: a second before its end, never before its start.
Moment lastMoment(const DashEvent& event)
{
    return std::max(event.start, event.end.plusSeconds(-1));
}

// A single-day all-day event gets no date part. A multi-day all-day event gets a date range ending
// at its last moment, so an end at midnight names the previous day. Timed events show the start
// time, or the start and end with dates when they span days. The location is added only under the
// titles privacy mode. With no parts the result is empty.
QString detailOf(const DashEvent& event, bool sameDay, PrivacyMode privacy, const LocalCalendar& calendar)
{
    const QString dash = QStringLiteral(" \u2013 ");
    QStringList parts;
    if (event.isAllDay) {
        if (!sameDay)
            parts << calendar.format(event.start, QStringLiteral("MMMd")) + dash
                    + calendar.format(lastMoment(event), QStringLiteral("MMMd"));
    } else if (sameDay) {
        parts << compactTimeText(event.start, calendar);
    } else {
        const QString dates
            = event.end.secondsSince(event.start) >= sixDays ? QStringLiteral("MMMd") : QStringLiteral("EEE");
        parts << calendar.format(event.start, dates) + QLatin1Char(' ') + compactTimeText(event.start, calendar) + dash
                + calendar.format(event.end, dates) + QLatin1Char(' ') + compactTimeText(event.end, calendar);
    }
    if (privacy == PrivacyMode::titles) {
        const QString place = trimmedOfSpacesAndTabs(event.location);
        // A web link (a video call) is no place.
        if (!place.isEmpty() && !place.toLower().startsWith(QLatin1String("http")))
            parts << place;
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

void sortBars(std::vector<MonthPlan::Bar>& bars)
{
    // Longer spans come first, then earlier starts, then all-day before timed, then the id.
    // Because assignLanes places bars first-fit in this order, long bars take the lower lanes. The
    // stable sort keeps agenda order for identical keys.
    std::stable_sort(bars.begin(), bars.end(), [](const MonthPlan::Bar& a, const MonthPlan::Bar& b) {
        const int spanA = a.endCol - a.startCol;
        const int spanB = b.endCol - b.startCol;
        if (spanA != spanB)
            return spanA > spanB;
        if (a.startCol != b.startCol)
            return a.startCol < b.startCol;
        if (a.allDay != b.allDay)
            return a.allDay;
        return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
    });
}

} // namespace

// Returns a reference into the snapshot, so the result lives only as long as the snapshot does.
const std::vector<DashEvent>& monthViewEvents(const DashSnapshot& snapshot)
{
    return snapshot.monthEvents.empty() ? snapshot.events : snapshot.monthEvents;
}

// If a calendar step fails, the previous value is kept: the date itself when day 1 cannot be
// built, and the unshifted first when the month shift fails.
Moment MonthPlan::firstOfMonth(Moment date, int offset, const LocalCalendar& calendar)
{
    const LocalCalendar::Parts parts = calendar.parts(date);
    const Moment first = calendar.date(parts.year, parts.month, 1).value_or(date);
    return calendar.addingMonths(first, offset).value_or(first);
}

MonthPlan MonthPlan::make(const DashSnapshot& snapshot, int offset, const LocalCalendar& calendar)
{
    MonthPlan plan;
    const Moment today = calendar.startOfDay(snapshot.now);
    const Moment monthStart = firstOfMonth(snapshot.now, offset, calendar);
    const Moment monthEnd = calendar.addingMonths(monthStart, 1).value_or(monthStart);
    plan.monthStart = monthStart;
    plan.monthName = calendar.format(monthStart, QStringLiteral("MMMM"));
    plan.yearName = calendar.format(monthStart, QStringLiteral("yyyy"));

    const int first = calendar.firstWeekday();
    const QStringList names = calendar.standaloneShortWeekdayNames();
    const QStringList initials = calendar.narrowWeekdayNames();
    for (int i = 0; i < 7; ++i) {
        // firstWeekday is treated as 1-based; for example, first = 2 gives indices 1 to 6 and then
        // 0. value() yields an empty name if the list is short.
        const int at = (first - 1 + i) % 7;
        plan.weekdayNames << names.value(at);
        plan.weekdayInitials << initials.value(at);
    }
    // back counts the days from the grid's first weekday to the 1st; for example, a 1st on weekday
    // 4 with first = 2 gives back = 2.
    const int back = (calendar.weekday(monthStart) - first + 7) % 7;
    const Moment gridStart = calendar.startOfDay(calendar.addingDays(monthStart, -back).value_or(monthStart));

    std::vector<DashEvent> events = monthViewEvents(snapshot);
    sortAgendaEvents(events);
    const PrivacyMode privacy = snapshot.settings.privacy;

    Moment weekStart = gridStart;
    // Rows continue until a week starts at or after the month's end, or until six rows exist.
    while (weekStart < monthEnd && plan.weeks.size() < 6) {
        // Whole calendar days, so a week across a clock change still ends at midnight.
        const Moment weekEnd = calendar.startOfDay(calendar.addingDays(weekStart, 7).value_or(weekStart));
        Week week;
        week.index = int(plan.weeks.size());
        for (int c = 0; c < 7; ++c) {
            Day& day = week.days[size_t(c)];
            day.date = calendar.startOfDay(calendar.addingDays(weekStart, c).value_or(weekStart));
            day.number = calendar.parts(day.date).day;
            day.inMonth = monthStart <= day.date && day.date < monthEnd;
            day.isToday = calendar.isSameDay(day.date, today);
        }
        for (const DashEvent& event : events) {
            // The overlap test is half-open, so an event ending exactly at weekStart, or starting
            // exactly at weekEnd, is skipped.
            if (!(event.start < weekEnd && event.end > weekStart))
                continue;
            const Moment firstDay = calendar.startOfDay(std::max(event.start, weekStart));
            // The end is clipped to the week and moved back one second, and never before firstDay,
            // so an event ending at midnight does not spill into the next column.
            const Moment lastDay
                = calendar.startOfDay(std::max(firstDay, std::min(event.end, weekEnd).plusSeconds(-1)));
            Bar bar;
            bar.id = event.id;
            bar.startCol = std::clamp(calendar.daysBetweenDates(weekStart, firstDay), 0, 6);
            bar.endCol = std::clamp(calendar.daysBetweenDates(weekStart, lastDay), bar.startCol, 6);
            // sameDay looks at the whole event, not the clipped piece, so a multi-day event counts
            // as multi-day in every week it crosses.
            const bool sameDay = calendar.isSameDay(event.start, lastMoment(event));
            bar.multiDay = !sameDay;
            bar.detail = detailOf(event, sameDay, privacy, calendar);
            bar.row = Agenda::row(event, privacy, true, calendar);
            bar.allDay = event.isAllDay;
            bar.continuesLeft = event.start < weekStart;
            bar.continuesRight = event.end > weekEnd;
            week.bars.push_back(bar);

            // Sources come only from events overlapping the month itself, not the padding days of
            // neighbouring months. The first colour seen wins for each calendar name.
            const bool inMonth = event.start < monthEnd && event.end > monthStart;
            const bool known = std::any_of(plan.sources.begin(), plan.sources.end(),
                [&](const Source& source) { return source.name == event.calendar; });
            if (inMonth && !event.calendar.isEmpty() && !known)
                plan.sources.push_back({ event.calendar, event.colorHex });
        }
        sortBars(week.bars);
        plan.weeks.push_back(std::move(week));
        // If adding days failed and weekEnd did not move forward, the loop stops here instead of
        // repeating the same week.
        if (weekEnd <= weekStart)
            break;
        weekStart = weekEnd;
    }
    return plan;
}

// Places each bar, first-fit, in the lowest existing lane that is free on all its columns. A new
// lane opens only while fewer than maxLanes exist. A bar that fits nowhere is dropped and adds one
// to hidden on every day it covers; with maxLanes 0, every bar is hidden. The input plan is copied
// and left unchanged.
MonthPlan MonthPlan::assignLanes(const MonthPlan& plan, int maxLanes)
{
    MonthPlan out = plan;
    for (Week& week : out.weeks) {
        std::vector<std::array<bool, 7>> lanes;
        std::vector<Bar> placed;
        week.hidden.fill(0);
        for (Bar bar : week.bars) {
            const auto fits = [&](const std::array<bool, 7>& lane) {
                for (int c = bar.startCol; c <= bar.endCol; ++c)
                    if (lane[size_t(c)])
                        return false;
                return true;
            };
            auto lane = std::find_if(lanes.begin(), lanes.end(), fits);
            if (lane == lanes.end() && int(lanes.size()) < maxLanes) {
                lanes.push_back({});
                lane = lanes.end() - 1;
            }
            if (lane == lanes.end()) {
                for (int c = bar.startCol; c <= bar.endCol; ++c)
                    ++week.hidden[size_t(c)];
                continue;
            }
            for (int c = bar.startCol; c <= bar.endCol; ++c)
                (*lane)[size_t(c)] = true;
            bar.lane = int(lane - lanes.begin());
            placed.push_back(bar);
        }
        week.bars = std::move(placed);
    }
    return out;
}

// Returns the distinct colours of events overlapping the given day, in event order. If adding a
// day fails, the next day falls back to 86400 seconds later.
QStringList MonthPlan::dayColors(Moment date, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    const Moment dayStart = calendar.startOfDay(date);
    const Moment nextDay = calendar.startOfDay(calendar.addingDays(dayStart, 1).value_or(dayStart.plusSeconds(86400)));
    QStringList colors;
    for (const DashEvent& event : monthViewEvents(snapshot))
        if (event.start < nextDay && event.end > dayStart && !colors.contains(event.colorHex))
            colors << event.colorHex;
    return colors;
}

} // namespace korvel
