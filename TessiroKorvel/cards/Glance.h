#pragma once

#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/Complication.h"
#include "TessiroKorvel/model/GlanceFace.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <optional>
#include <vector>

namespace korvel {

struct DashSnapshot;

// What the all-in-one card's panel shows, as data: its corner and footer figures, how its
// slots share the panel's rows, and how many items each slot lists for its rows.
namespace Glance {

// The glance kind a card variant draws: glance1 for 0 (or less), glance12 for 11 (or more).
CardKind kindForVariant(int variant);

// The next timed event that has not started, worded as the agenda words it.
struct NextEvent
{
    QString time;
    QString title;
    QString dayPrefix; // "", "Tomorrow · " or the weekday and " · "
};
std::optional<NextEvent> nextEvent(const DashSnapshot& snapshot, const LocalCalendar& calendar);

// The next sunrise or sunset.
struct SunEvent
{
    QString label; // "Sunrise" or "Sunset"
    Moment time;
    QString symbol;
};
std::optional<SunEvent> nextSunEvent(const DashSnapshot& snapshot, const LocalCalendar& calendar);

// A figure and its caption, for the corner (big over small) or the footer (lead, then text).
struct Stat
{
    QString big;
    QString small;
    std::optional<QString> symbol;
};
// The corner's figure for a complication; none when it shows nothing or is drawn otherwise
// (the weather corner draws the weather report itself).
std::optional<Stat> cornerStat(Complication corner, const DashSnapshot& snapshot, const LocalCalendar& calendar);
// The footer's figure for the weather, next event, to-do count and sun; none otherwise.
std::optional<Stat> footStat(Complication foot, const DashSnapshot& snapshot, const LocalCalendar& calendar);
// The weather provider's mark is due: its report is shown somewhere on the face.
bool weatherMarkDue(const GlanceFace& face, const DashSnapshot& snapshot);
// Whether the footer row is drawn at all.
bool hasFooter(const GlanceFace& face, const DashSnapshot& snapshot);

// The panel slots in their columns: two when asked for and there are at least two slots,
// the first taking the larger half.
std::vector<std::vector<Complication>> slotColumns(const std::vector<Complication>& slotList, int columns);
// The list rows a column of `count` slots shares.
int rowTotal(int count, int extra, double zoom);
// How many rows a slot could fill.
int rowsWanted(Complication slot, const DashSnapshot& snapshot, const LocalCalendar& calendar);
// Each slot's share of `total`: an equal share at most, then what is left in slot order.
std::vector<int> rowBudgets(int total, const std::vector<int>& wanted);

// How many items a slot lists for its budget.
// Coming up, today, to-dos and countdowns keep a line for the count of the rest.
int listedWithMoreLine(int count, int budget);
int countdownsListed(int count, int budget);
int headlinesListed(int headlines, int budget, int newsCount);

// The countdown text without its leading "· ".
QString bareCountdownText(const QString& text);

} // namespace Glance
} // namespace korvel
