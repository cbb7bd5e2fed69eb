/*
 * Works out, as plain data, what the glance card's panel shows. It covers the corner and footer
 * figures, whether the footer and weather mark appear, how slots split into columns, and how a
 * column's rows are shared and turned into item counts. The usual order is `slotColumns`, then
 * `rowTotal` per column and `rowsWanted` per slot, then `rowBudgets`, then the listed functions
 * for each slot's budget. Every function reads only its arguments, and no state is kept between
 * calls.
 */
#include "TessiroKorvel/cards/Glance.h"

#include "TessiroKorvel/cards/Agenda.h"
#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/MonthPlan.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/model/WeatherCode.h"

#include <algorithm>

namespace korvel::Glance {

namespace {

// The separator a countdown text may start with; bareCountdownText strips it.
const QString dotSpace = QStringLiteral("\u00B7 ");

QString todoCountCaption(size_t count)
{
    // Only a count of exactly one takes the singular; zero reads "things to do".
    return count == 1 ? QStringLiteral("thing to do") : QStringLiteral("things to do");
}

} // namespace

CardKind kindForVariant(int variant)
{
    return CardKind::glanceKinds().at(size_t(std::clamp(variant, 0, 11)));
}

std::optional<NextEvent> nextEvent(const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    const DashEvent* next = nullptr;
    // Keeps the earliest timed event that starts strictly after now, skipping all-day events and
    // ones already begun; on a tie the first in list order stays, since only a strictly earlier
    // start replaces it.
    for (const DashEvent& event : snapshot.events)
        if (!event.isAllDay && event.start > snapshot.now && (!next || event.start < next->start))
            next = &event;
    if (!next)
        return std::nullopt;
    // The row is worded as the agenda words it, with the privacy setting applied; the day prefix
    // starts empty and is filled below.
    const AgendaRow row = Agenda::row(*next, snapshot.settings.privacy, false, calendar);
    NextEvent out { row.time, row.title, {} };
    // A day count of 0 leaves no prefix, 1 gives "Tomorrow · ", and any other count gives the
    // weekday name and " · ".
    const int days = calendar.daysBetweenDates(snapshot.now, next->start);
    if (days == 1)
        out.dayPrefix = QStringLiteral("Tomorrow \u00B7 ");
    else if (days != 0)
        out.dayPrefix = calendar.format(next->start, QStringLiteral("EEEE")) + QStringLiteral(" \u00B7 ");
    return out;
}

std::optional<SunEvent> nextSunEvent(const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    // The weather report, its sunrise and its sunset must all be present.
    if (!snapshot.weather || !snapshot.weather->sunrise || !snapshot.weather->sunset)
        return std::nullopt;
    const Moment sunrise = *snapshot.weather->sunrise;
    const Moment sunset = *snapshot.weather->sunset;
    // Before today's sunrise the next event is that sunrise; between sunrise and sunset it is the
    // sunset; after sunset it is tomorrow's sunrise, worked out below.
    if (snapshot.now < sunrise)
        return SunEvent { QStringLiteral("Sunrise"), sunrise, QStringLiteral("sunrise.fill") };
    if (snapshot.now < sunset)
        return SunEvent { QStringLiteral("Sunset"), sunset, QStringLiteral("sunset.fill") };
    // Tomorrow's sunrise at today's wall time: a calendar day on, not 24 hours, which is an
    // hour off on a clock-change night.
    const Moment tomorrow = calendar.addingDays(sunrise, 1).value_or(sunrise.plusSeconds(86400));
    return SunEvent { QStringLiteral("Sunrise"), tomorrow, QStringLiteral("sunrise.fill") };
}

std::optional<Stat> cornerStat(Complication corner, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    // The corner gives a stat only for next event, to-do count, sun and the first countdown; every
    // other complication yields none.
    switch (corner.value()) {
    case Complication::nextEvent:
        if (const auto next = nextEvent(snapshot, calendar))
            return Stat { next->time, next->dayPrefix + next->title, std::nullopt };
        return std::nullopt;
    case Complication::todoCount:
        return Stat { QString::number(snapshot.todos.size()), todoCountCaption(snapshot.todos.size()), std::nullopt };
    case Complication::sun:
        if (const auto sun = nextSunEvent(snapshot, calendar))
            return Stat { calendar.format(sun->time, QStringLiteral("jmm")), sun->label, sun->symbol };
        return std::nullopt;
    case Complication::countdown: {
        // Only the first countdown line is used: its lead as the figure and its text, with the
        // leading "· " dropped, as the caption.
        const std::vector<CountdownLine> lines = snapshot.countdownLines(calendar);
        if (lines.empty())
            return std::nullopt;
        return Stat { lines.front().lead, bareCountdownText(lines.front().text), std::nullopt };
    }
    case Complication::weather:
    case Complication::comingUp:
    case Complication::today:
    case Complication::week:
    case Complication::month:
    case Complication::todo:
    case Complication::news:
    case Complication::forecast:
    case Complication::countdowns:
    case Complication::updated:
    case Complication::none:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Stat> footStat(Complication foot, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    switch (foot.value()) {
    case Complication::weather:
        if (!snapshot.weather)
            return std::nullopt;
        // Footer weather is the temperature followed by the weather code's text, without a symbol.
        return Stat { degreesText(snapshot.weather->temperature), weatherCodeText(snapshot.weather->code),
            std::nullopt };
    case Complication::nextEvent:
        if (const auto next = nextEvent(snapshot, calendar))
            return Stat { next->time, next->dayPrefix + next->title, std::nullopt };
        return std::nullopt;
    case Complication::todoCount:
        return Stat { QString::number(snapshot.todos.size()), todoCountCaption(snapshot.todos.size()), std::nullopt };
    case Complication::sun:
        if (const auto sun = nextSunEvent(snapshot, calendar))
            return Stat { sun->label, calendar.format(sun->time, QStringLiteral("jmm")), std::nullopt };
        return std::nullopt;
    case Complication::comingUp:
    case Complication::today:
    case Complication::week:
    case Complication::month:
    case Complication::todo:
    case Complication::news:
    case Complication::forecast:
    case Complication::countdowns:
    case Complication::countdown:
    case Complication::updated:
    case Complication::none:
        return std::nullopt;
    }
    return std::nullopt;
}

bool weatherMarkDue(const GlanceFace& face, const DashSnapshot& snapshot)
{
    // Without a weather report that has the fromApple flag set, no mark is due, whatever the face
    // shows.
    if (!snapshot.weather || !snapshot.weather->fromApple)
        return false;
    const auto shows = [](Complication c) {
        // Forecast, weather and sun count as showing the report, whether in the corner, either
        // footer side or any slot.
        return c == Complication::forecast || c == Complication::weather || c == Complication::sun;
    };
    return shows(face.corner) || shows(face.footLeft) || shows(face.footRight)
        || std::any_of(face.slotList.begin(), face.slotList.end(), shows);
}

bool hasFooter(const GlanceFace& face, const DashSnapshot& snapshot)
{
    // A footer with both sides set to none is still drawn when the weather mark is due.
    return face.footLeft != Complication::none || face.footRight != Complication::none
        || weatherMarkDue(face, snapshot);
}

std::vector<std::vector<Complication>> slotColumns(const std::vector<Complication>& slotList, int columns)
{
    // One column is used when one is asked for or there are fewer than two slots. Otherwise the
    // first column takes the rounded-up half: five slots split 3 and 2, four split 2 and 2.
    if (columns < 2 || slotList.size() < 2)
        return { slotList };
    const auto half = slotList.begin() + ptrdiff_t((slotList.size() + 1) / 2);
    return { std::vector<Complication>(slotList.begin(), half), std::vector<Complication>(half, slotList.end()) };
}

int rowTotal(int count, int extra, double zoom)
{
    static constexpr int base[] = { 13, 12, 10, 9 };
    // base is indexed by the slot count clamped to 1–4, and a zoom of 0 or less counts as 1. Two
    // slots at zoom 1.2 give 12 / 1.2 = 10 rows; four slots at zoom 2 give 4.5, truncated to 4,
    // then raised to the floor of 2 × 4 = 8.
    const int n = std::clamp(count, 1, 4);
    const double rows = (base[n - 1] + extra) / (zoom > 0 ? zoom : 1);
    return std::max(int(rows), 2 * n);
}

int rowsWanted(Complication slot, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    switch (slot.value()) {
    case Complication::comingUp:
        // Each list slot wants as many rows as its full list has, at least one, with 99 passed as
        // the list limit.
        return std::max<int>(1, int(Agenda::upcoming(snapshot, 4, 99, calendar).rows.size()));
    case Complication::today:
        return std::max<int>(1, int(Agenda::today(snapshot, 99, calendar).rows.size()));
    case Complication::week:
        return std::max<int>(1, int(Agenda::weekDays(snapshot, 99, 2, calendar).size()));
    case Complication::month: {
        const int weeks = int(MonthPlan::make(snapshot, 0, calendar).weeks.size());
        // Three rows per two weeks, rounded up, plus one: 5 weeks give (15 + 1) / 2 + 1 = 9, and 6
        // weeks give 10.
        return (3 * weeks + 1) / 2 + 1;
    }
    case Complication::todo:
        return std::max<int>(1, int(snapshot.todos.size()));
    case Complication::news: {
        // Headlines are capped by the newsCount setting and take 1.5 rows each, rounded up: 3
        // headlines give 5 rows, and none give 1.
        const int m = std::min<int>(snapshot.settings.newsCount, int(snapshot.headlines.size()));
        return std::max(1, (3 * m + 1) / 2);
    }
    case Complication::forecast:
        return 3;
    case Complication::countdowns:
        // Countdowns want one row per line, kept between 1 and 5.
        return std::clamp<int>(int(snapshot.countdownLines(calendar).size()), 1, 5);
    case Complication::weather:
    case Complication::nextEvent:
    case Complication::todoCount:
    case Complication::sun:
    case Complication::countdown:
    case Complication::updated:
    case Complication::none:
        // Single-line figures want one row.
        return 1;
    }
    return 1;
}

std::vector<int> rowBudgets(int total, const std::vector<int>& wanted)
{
    if (wanted.empty())
        return {};
    // With total 10 and wanted {2, 9, 6}, share is 3, so the first pass gives {2, 3, 3} with 2
    // left. The second pass goes in slot order and hands both to the second slot: {2, 5, 3}.
    const int share = total / int(wanted.size());
    std::vector<int> given;
    int left = total;
    for (int want : wanted) {
        given.push_back(std::min(share, want));
        left -= given.back();
    }
    for (size_t i = 0; i < wanted.size() && left > 0; ++i) {
        const int more = std::min(wanted[i] - given[i], left);
        if (more > 0) {
            given[i] += more;
            left -= more;
        }
    }
    // The panel never hands a slot less than one row.
    for (int& rows : given)
        rows = std::max(rows, 1);
    return given;
}

int listedWithMoreLine(int count, int budget)
{
    // A list that fits is shown whole; otherwise one row goes to the more line: 7 items in 5 rows
    // list 4, and a budget of 0 lists none.
    return count <= budget ? count : std::max(0, budget - 1);
}

int countdownsListed(int count, int budget)
{
    // Like listedWithMoreLine, but at least one countdown is listed: 3 countdowns with a budget of
    // 1 list 1.
    return count <= budget ? count : std::max(budget - 1, 1);
}

int headlinesListed(int headlines, int budget, int newsCount)
{
    // Headlines are counted at about 1.5 rows each: a budget of 6 allows 4, capped by newsCount
    // and by the headlines there are. The result is at least 1 unless there are no headlines,
    // which gives 0.
    return std::min(headlines, std::max(1, std::min(2 * budget / 3, newsCount)));
}

QString bareCountdownText(const QString& text)
{
    // A text without the prefix is returned unchanged.
    return text.startsWith(dotSpace) ? text.mid(dotSpace.size()) : text;
}

} // namespace korvel::Glance
