#pragma once

#include "TessiroKorvel/cards/Agenda.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace korvel {

struct DashSnapshot;

// One calendar month laid out as data: week rows of day cells, each week's events as bars
// from a start to an end column, and the legend of calendars met in the month. The month
// card packs the bars into the lanes its rows have room for; the glance card's mini month
// reads the days and their colours.
struct MonthPlan
{
    struct Day
    {
        Moment date; // the day's start
        int number = 0; // day of the month
        bool inMonth = false;
        bool isToday = false;
    };

    // One event within one week; an event over several weeks gives a bar in each.
    struct Bar
    {
        QString id;
        int startCol = 0;
        int endCol = 0;
        int lane = 0;
        AgendaRow row; // compact time and title under the privacy setting
        QString detail; // times or dates, and the place
        bool allDay = false;
        bool continuesLeft = false;
        bool continuesRight = false;
        bool multiDay = false;
    };

    struct Week
    {
        int index = 0;
        std::array<Day, 7> days;
        std::vector<Bar> bars; // widest first
        std::array<int, 7> hidden {}; // per column, bars that found no lane
    };

    struct Source
    {
        QString name;
        QString colorHex;
    };

    Moment monthStart;
    QString monthName;
    QString yearName;
    QStringList weekdayNames; // short stand-alone names from the first weekday on
    QStringList weekdayInitials; // the narrow names in the same order
    std::vector<Week> weeks; // at most six
    std::vector<Source> sources;

    // The month `offset` months from the one holding the snapshot's now; every bar in lane 0.
    static MonthPlan make(const DashSnapshot& snapshot, int offset, const LocalCalendar& calendar);
    // A copy whose weeks keep only the bars that found one of `maxLanes` lanes; the rest are
    // counted in `hidden` under every column they cover.
    static MonthPlan assignLanes(const MonthPlan& plan, int maxLanes);
    // 00:00 on the 1st of the month of `date`, moved by `offset` months.
    static Moment firstOfMonth(Moment date, int offset, const LocalCalendar& calendar);
    // The distinct colours of the events on the day of `date`, in the order first met.
    static QStringList dayColors(Moment date, const DashSnapshot& snapshot, const LocalCalendar& calendar);
};

// The month views' events: the month's window, else the coming days.
const std::vector<DashEvent>& monthViewEvents(const DashSnapshot& snapshot);

} // namespace korvel
