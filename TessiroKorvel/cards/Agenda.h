#pragma once

#include "TessiroKorvel/model/DashEvent.h"
#include "TessiroKorvel/model/PrivacyMode.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <optional>
#include <vector>

namespace korvel {

struct DashSnapshot;

// One line of an agenda list, worded for the privacy setting.
struct AgendaRow
{
    QString id;
    QString time; // "All day" or the start time
    QString title;
    QString colorHex;
    bool muted = false; // the real title is hidden

    bool operator==(const AgendaRow&) const = default;
};

size_t qHash(const AgendaRow& row, size_t seed = 0) noexcept;

// The calendar rows that the Today, Week and To-do cards and the glance slots draw, so
// every card words an event, a privacy setting or an empty calendar alike.
namespace Agenda {

struct Today
{
    QString heading;
    QString subheading;
    std::vector<AgendaRow> rows;
    int overflow = 0; // events of the list without a row
    QString empty; // shown when `rows` is empty
};

struct WeekDay
{
    Moment date; // the day's start
    QString label;
    std::vector<AgendaRow> rows;
    int overflow = 0;
};

struct UpcomingRow
{
    Moment day; // start of the day the row is listed under
    std::optional<QString> dayLabel; // on the first row of each day only
    AgendaRow row;

    QString id() const;
};

struct Upcoming
{
    std::vector<UpcomingRow> rows;
    int overflow = 0;
    QString empty;
};

AgendaRow row(const DashEvent& event, PrivacyMode privacy, bool compact, const LocalCalendar& calendar);
// Today's list, or tomorrow's from 17:00 once nothing timed is left today.
Today today(const DashSnapshot& snapshot, int maxRows, const LocalCalendar& calendar);
// The next days that have events, tomorrow first, at most `count` of them within a week.
std::vector<WeekDay> weekDays(const DashSnapshot& snapshot, int count, int rowsPerDay, const LocalCalendar& calendar);
// What comes up from today on, each event once, under the first day it touches.
Upcoming upcoming(const DashSnapshot& snapshot, int days, int maxRows, const LocalCalendar& calendar);
QString todoDueLabel(Moment due, bool dueHasTime, Moment now, const LocalCalendar& calendar);

// No calendar is chosen and no subscription is on.
bool hasNoCalendars(const DashSnapshot& snapshot);

} // namespace Agenda

// All-day first, then by start, then by title (plain code-unit order); otherwise stable.
void sortAgendaEvents(std::vector<DashEvent>& events);

} // namespace korvel
