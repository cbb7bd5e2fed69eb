#pragma once

#include "TessiroKorvel/model/Screen.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace korvel {

// One slot taking effect on one calendar day.
struct SlotOccurrence
{
    Moment date;
    Slot slot;
};

// A screen's next change of channel.
struct ScheduleChange
{
    Moment date;
    QUuid channel;

    bool operator==(const ScheduleChange&) const = default;
};

// Every occurrence of the timetable from the start of the day eight days before `date`
// to the end of the day eight days after it, in time order; occurrences at the same
// instant keep the order of day, then of `schedule`.
std::vector<SlotOccurrence> slotOccurrences(
    const std::vector<Slot>& schedule, Moment date, const LocalCalendar& calendar);

// The channel a screen shows at `now`: the latest slot at or before it, else the everyday channel.
QUuid channelInForce(const Screen& screen, Moment now, const LocalCalendar& calendar = LocalCalendar());

// The screen's next change of channel after `now`, if one falls within the coming week.
std::optional<ScheduleChange> resolveSchedule(
    const Screen& screen, Moment now, const LocalCalendar& calendar = LocalCalendar());

// "Every day", "Weekdays", "Weekends", or short day names Monday first ("Mon Wed Fri").
QString daysLabel(const Slot& slot, const LocalCalendar& calendar = LocalCalendar());
// The slot's time in the locale's own clock style ("7:30 AM", "07:30"), as it reads today.
QString timeLabel(const Slot& slot, const LocalCalendar& calendar = LocalCalendar(), Moment today = Moment::now());

} // namespace korvel
