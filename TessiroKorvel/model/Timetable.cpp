/*
 * Expands a screen's weekly slots into dated occurrences over a window around a moment and sorts
 * them by time. The channel in force is the latest occurrence at or before now. The next change is
 * the first later occurrence whose channel differs. The two label helpers format a slot for
 * display.
 */
#include "TessiroKorvel/model/Timetable.h"

#include <algorithm>

namespace korvel {

namespace {

// Eight days on each side, 17 calendar days in all, so even a slot on one weekday has an
// occurrence both before and after any moment.
constexpr int windowDays = 8;

// The slot's wall time on the day of `day`. Set on the calendar day, never added to
// midnight, so 07:00 stays 07:00 on the days the clocks change.
std::optional<Moment> slotTimeOn(const LocalCalendar& calendar, Moment day, int minute)
{
    // A negative minute gives no occurrence. Example: minute 450 becomes 7 hours and 30 minutes.
    if (minute < 0)
        return std::nullopt;
    return calendar.settingTime(day, minute / 60, minute % 60, 0);
}

QUuid currentChannel(const Screen& screen, const std::vector<SlotOccurrence>& occurrences, Moment now)
{
    // Walks from the latest occurrence backwards, because the list is sorted ascending. For
    // occurrences at the same instant, the one later in the list wins.
    for (auto it = occurrences.rbegin(); it != occurrences.rend(); ++it) {
        if (it->date <= now)
            return it->slot.channel;
    }
    // Used for an empty schedule, and when no slot falls at or before now.
    return screen.defaultChannel;
}

} // namespace

std::vector<SlotOccurrence> slotOccurrences(
    const std::vector<Slot>& schedule, Moment date, const LocalCalendar& calendar)
{
    std::vector<SlotOccurrence> occurrences;
    if (schedule.empty())
        return occurrences;
    const Moment start = calendar.startOfDay(date);
    for (int offset = -windowDays; offset <= windowDays; ++offset) {
        const std::optional<Moment> day = calendar.addingDays(start, offset);
        // A day the calendar cannot produce is skipped and adds no occurrences.
        if (!day)
            continue;
        const int weekday = calendar.weekday(*day);
        for (const Slot& slot : schedule) {
            if (!slot.days.contains(weekday))
                continue;
            if (const std::optional<Moment> at = slotTimeOn(calendar, *day, slot.minute))
                occurrences.push_back({ *at, slot });
        }
    }
    // A stable sort keeps day-then-schedule order for equal instants, and that order decides which
    // slot wins a tie in currentChannel.
    std::stable_sort(occurrences.begin(), occurrences.end(),
        [](const SlotOccurrence& a, const SlotOccurrence& b) { return a.date < b.date; });
    return occurrences;
}

QUuid channelInForce(const Screen& screen, Moment now, const LocalCalendar& calendar)
{
    return currentChannel(screen, slotOccurrences(screen.schedule, now, calendar), now);
}

std::optional<ScheduleChange> resolveSchedule(const Screen& screen, Moment now, const LocalCalendar& calendar)
{
    const std::vector<SlotOccurrence> occurrences = slotOccurrences(screen.schedule, now, calendar);
    const QUuid current = currentChannel(screen, occurrences, now);
    for (const SlotOccurrence& occurrence : occurrences) {
        // Occurrences that would keep the current channel are passed over. Example: at 12:00
        // showing A, with slots A at 18:00 and B at 21:00, the change reported is B at 21:00.
        if (occurrence.date > now && occurrence.slot.channel != current)
            return ScheduleChange { occurrence.date, occurrence.slot.channel };
    }
    return std::nullopt;
}

QString daysLabel(const Slot& slot, const LocalCalendar& calendar)
{
    if (slot.days == Slot::everyDay())
        return QStringLiteral("Every day");
    if (slot.days == Slot::weekdays())
        return QStringLiteral("Weekdays");
    if (slot.days == Slot::weekends())
        return QStringLiteral("Weekends");
    std::vector<int> days;
    for (int day : slot.days) {
        // Day numbers outside 1 to 7 are dropped from the label.
        if (day >= 1 && day <= 7)
            days.push_back(day);
    }
    // Monday first, Sunday last, whatever the locale's first day of the week.
    std::sort(days.begin(), days.end(), [](int a, int b) { return (a + 5) % 7 < (b + 5) % 7; });
    const QStringList names = calendar.shortWeekdayNames();
    QStringList parts;
    for (int day : days)
        parts << names.value(day - 1);
    return parts.join(QLatin1Char(' '));
}

QString timeLabel(const Slot& slot, const LocalCalendar& calendar, Moment today)
{
    // Built on today's date so the text reads as today's clock shows it. A negative minute gives
    // an empty string.
    const std::optional<Moment> at = slotTimeOn(calendar, calendar.startOfDay(today), slot.minute);
    return at ? calendar.format(*at, QStringLiteral("jmm")) : QString();
}

} // namespace korvel
