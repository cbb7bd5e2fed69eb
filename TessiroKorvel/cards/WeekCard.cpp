/*
 * Builds the week card: a heading, a date range from tomorrow to seven days after today, then one
 * line per day from Agenda::weekDays. Each line holds a day label in a shared-width column, that
 * day's events, and a "+N" for events left out. Compact mode asks for one event per day and uses a
 * shorter heading; otherwise it asks for two. The column width is found by laying out every label
 * first, so all event lists start at the same x.
 */
#include "TessiroKorvel/cards/Agenda.h"
#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <algorithm>

namespace korvel {

using namespace layout;

namespace {

View eventBlock(const AgendaRow& row, const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    // Only the title truncates; the dot and the fixed-size time keep their full width. Muted rows
    // drop to regular weight and the secondary colour.
    return fullWidth(
        HStack(VAlign::firstTextBaseline, 16 * s,
            {
                // The dot sits 2 points below the baseline, like a descender.
                Dot(row.colorHex, 22 * s)
                    .alignmentGuide(VAlign::firstTextBaseline, [](const Dimensions& d) { return d.height - 2; }),
                Text(row.time)
                    .font(card.text(46, Weight::medium).monospacedDigit())
                    .foreground(p.secondary)
                    .fixedSize(),
                Text(row.title)
                    .font(card.text(54, row.muted ? Weight::regular : Weight::medium))
                    .foreground(row.muted ? p.secondary : p.ink)
                    .lineLimit(1)
                    .truncationMode(TruncationMode::tail)
                    .tag("week.title"),
            }),
        Alignment::leading())
        .tag("week.event");
}

// The day's short name and its day of the month.
View dayLabel(const Agenda::WeekDay& day, const CardContext& card)
{
    // The day of the month is formatted with the "d" pattern and set in monospaced digits, next to
    // the label.
    return HStack(VAlign::firstTextBaseline, 14 * card.s,
        {
            Text(day.label).font(card.title(58)).foreground(card.p.ink),
            Text(card.calendar.format(day.date, QStringLiteral("d")))
                .font(card.text(44, Weight::regular).monospacedDigit())
                .foreground(card.p.secondary),
        });
}

// The width of the day column: 250 × s, or what the longest label needs and the gap that
// keeps it clear of the first event's dot (a wide face's "Tmrw 15" would run into it).
double dayColumnWidth(const std::vector<Agenda::WeekDay>& days, const CardContext& card)
{
    std::vector<View> labels;
    for (const Agenda::WeekDay& day : days)
        labels.push_back(dayLabel(day, card));
    // The labels are measured under a 1e6 × 1e6 proposal so none wraps or truncates; the root
    // frame's width is then the widest label.
    const double longest = LayoutResult(VStack(HAlign::leading, 0, labels), QSizeF(1e6, 1e6)).rootFrame().width();
    // With s = 1, a widest label of 260 gives 276, and one of 200 gives the floor of 250.
    return std::max(250 * card.s, longest + 16 * card.s);
}

View dayLine(const Agenda::WeekDay& day, double columnWidth, const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    std::vector<View> events;
    for (const AgendaRow& row : day.rows)
        events.push_back(eventBlock(row, card));
    // overflow counts events beyond the rows shown; zero adds nothing.
    if (day.overflow >= 1)
        events.push_back(Text(QStringLiteral("+%1").arg(day.overflow))
                             .font(card.text(44, Weight::regular).monospacedDigit())
                             .foreground(p.secondary)
                             .fixedSize()
                             .tag("week.rest"));
    // The label is framed to the shared column width and aligned leading. Both stacks align on the
    // first text baseline, so the label sits on the same line as the event titles.
    return card
        .shadowed(HStack(VAlign::firstTextBaseline, 0,
            {
                dayLabel(day, card).frame(columnWidth, std::nullopt, Alignment::leading()),
                HStack(VAlign::firstTextBaseline, 50 * s, std::move(events)),
            }))
        .tag("week.day");
}

} // namespace

View WeekCard(const CardContext& card)
{
    const DashSnapshot& snapshot = card.snapshot();
    const LocalCalendar& calendar = card.calendar;
    const double s = card.s;
    const CardPalette& p = card.p;
    const bool compact = card.layout.compact;
    const int rowsPerDay = compact ? 1 : 2;
    const QString heading = compact ? QStringLiteral("This week") : QStringLiteral("The week ahead");
    // The per-day row count and the card's row limit both go to Agenda::weekDays, which chooses
    // the days and their rows.
    const std::vector<Agenda::WeekDay> days = Agenda::weekDays(snapshot, card.rowLimit(), rowsPerDay, calendar);

    const Moment todayStart = calendar.startOfDay(snapshot.now);
    // If adding days fails, that end of the range falls back to the start of today.
    const Moment first = calendar.addingDays(todayStart, 1).value_or(todayStart);
    const Moment last = calendar.addingDays(todayStart, 7).value_or(todayStart);
    const QString range = calendar.format(first, QStringLiteral("EEEMMMd")) + QStringLiteral(" \u2013 ")
        + calendar.format(last, QStringLiteral("EEEMMMd"));

    const View header = cardHeader(
        card.shadowed(
                VStack(HAlign::leading, 4,
                    {
                        Text(heading).font(card.title(120)).foreground(p.ink),
                        Text(range).font(card.text(48, Weight::regular)).foreground(p.secondary).tag("week.range"),
                    }))
            .tag("week.heading"),
        cardBadge(card, 10 * s));

    View list;
    // An empty list of days shows a message that tells apart a setup with no calendars from a week
    // with nothing in it.
    if (days.empty()) {
        const QString message = Agenda::hasNoCalendars(snapshot) ? QStringLiteral("No calendars chosen yet.")
                                                                 : QStringLiteral("A quiet week ahead.");
        list = cardMessage(card, message, 60, "week.empty");
    } else {
        // The width is computed once and passed to every dayLine, so all lines share it.
        const double columnWidth = dayColumnWidth(days, card);
        std::vector<View> lines;
        for (const Agenda::WeekDay& day : days)
            lines.push_back(dayLine(day, columnWidth, card));
        list = VStack(HAlign::leading, 30 * s, std::move(lines));
    }

    return cardColumn(header, 40 * s, 44 * s, list, cardFooter(card)).padding(cardMargins(card.layout));
}

} // namespace korvel
