/*
 * Lists stays away from home for the month card. The month-view events are sorted by start and
 * kept only if they have an outing category, have not ended and begin before a horizon some months
 * from today. Duplicates by title and first day are dropped. Each survivor is worded as a date
 * range, a title under the privacy setting and a place-and-nights detail, and the list is cut to
 * the card's rows with room for an overflow line.
 */
#include "TessiroKorvel/cards/NightsAway.h"

#include "TessiroKorvel/cards/Agenda.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/MonthPlan.h"
#include "TessiroKorvel/cards/SortDashEvents.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace korvel {

// Such as "Jun 3" for one day, "Jun 3–6" within a month, else "Jun 30 – Jul 2" with a spaced dash.
QString NightsAway::whenText(Moment firstDay, Moment lastDay, const LocalCalendar& calendar)
{
    const QString first = calendar.format(firstDay, QStringLiteral("MMMd"));
    if (calendar.isSameDay(firstDay, lastDay))
        return first;
    const LocalCalendar::Parts a = calendar.parts(firstDay);
    const LocalCalendar::Parts b = calendar.parts(lastDay);
    if (a.year == b.year && a.month == b.month)
        return first + QChar(0x2013) + calendar.format(lastDay, QStringLiteral("d"));
    return first + QStringLiteral(" \u2013 ") + calendar.format(lastDay, QStringLiteral("MMMd"));
}

NightsAway NightsAway::make(const DashSnapshot& snapshot, int months, int maxRows, const LocalCalendar& calendar)
{
    const Moment today = calendar.startOfDay(snapshot.now);
    // If adding months fails, the horizon is today's midnight and only stays begun before today
    // pass.
    const Moment horizon = calendar.addingMonths(today, months).value_or(today);
    const PrivacyMode privacy = snapshot.settings.privacy;

    std::vector<DashEvent> events = monthViewEvents(snapshot);
    sortAgendaEvents(events);
    // Agenda order first, then a stable sort by start, so events starting together keep agenda
    // order. That order decides which copy of a duplicate survives.
    sortDashEventArray(events, [](const DashEvent& a, const DashEvent& b) { return a.start < b.start; });

    // The same trip in two calendars shows once: the first in start order.
    QSet<QString> seen;
    std::vector<Row> rows;
    for (const DashEvent& event : events) {
        if (!event.outingCategory(calendar) || !(event.end > snapshot.now) || !(event.start < horizon))
            continue;
        const Moment firstDay = calendar.startOfDay(event.start);
        // Key is the trimmed, lowercased title with the first day's start in whole Unix seconds.
        const QString key = trimmedOfSpacesAndTabs(event.title.toLower()) + QLatin1Char('@')
            + QString::number(qint64(std::floor(firstDay.unixSeconds())));
        if (seen.contains(key))
            continue;
        seen.insert(key);

        // One second off the end puts an event ending at midnight on the day before. The max keeps
        // a zero-length event's last day at its first.
        const Moment lastDay = calendar.startOfDay(std::max(event.start, event.end.plusSeconds(-1)));
        // Count dates, not 24-hour spans: a skipped midnight must not lose a night.
        const int nights = std::max(calendar.daysBetweenDates(firstDay, lastDay), 1);
        const QString nightsText = nights == 1 ? QStringLiteral("1 night") : QStringLiteral("%1 nights").arg(nights);
        const AgendaRow agenda = Agenda::row(event, privacy, false, calendar);

        Row row;
        row.id = event.id;
        row.when = whenText(firstDay, lastDay, calendar);
        row.title = agenda.title.isEmpty() ? QStringLiteral("Away") : agenda.title;
        // The place is added only when privacy shows titles.
        row.detail = privacy == PrivacyMode::titles && !event.location.isEmpty()
            ? event.location + QStringLiteral(" \u00B7 ") + nightsText
            : nightsText;
        row.colorHex = event.colorHex;
        row.muted = agenda.muted;
        rows.push_back(row);
    }

    NightsAway out;
    const int n = int(rows.size());
    // Over the limit, one row makes way for the overflow line: 7 stays with maxRows 5 keep 4 and
    // count 3 more. maxRows 0 or less keeps none.
    if (n > maxRows) {
        const int kept = std::max(0, maxRows - 1);
        rows.resize(size_t(kept));
        out.overflow = n - kept;
    }
    out.rows = std::move(rows);
    out.empty = Agenda::hasNoCalendars(snapshot) ? QStringLiteral("No calendars chosen yet.")
                                                 : QStringLiteral("No nights away on the calendar.");
    return out;
}

} // namespace korvel
