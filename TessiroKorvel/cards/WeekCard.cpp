#include "TessiroKorvel/cards/Agenda.h"
#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/WeatherBadge.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

namespace korvel {

using namespace layout;

namespace {

View eventBlock(const AgendaRow& row, const CardPalette& p, double s)
{
    const double pz = p.zoom;
    return fullWidth(
        HStack(VAlign::firstTextBaseline, 16 * s,
            {
                // The dot sits 2 points below the baseline, like a descender.
                Dot(row.colorHex, 22 * s)
                    .alignmentGuide(VAlign::firstTextBaseline, [](const Dimensions& d) { return d.height - 2; }),
                Text(row.time)
                    .font(textFont(p, 46 * s * pz, Weight::medium).monospacedDigit())
                    .foreground(p.secondary)
                    .fixedSize(),
                Text(row.title)
                    .font(textFont(p, 54 * s * pz, row.muted ? Weight::regular : Weight::medium))
                    .foreground(row.muted ? p.secondary : p.ink)
                    .lineLimit(1)
                    .truncationMode(TruncationMode::tail)
                    .tag("week.title"),
            }),
        Alignment::leading())
        .tag("week.event");
}

View dayLine(const Agenda::WeekDay& day, const CardPalette& p, double s, const LocalCalendar& calendar)
{
    const double pz = p.zoom;
    std::vector<View> events;
    for (const AgendaRow& row : day.rows)
        events.push_back(eventBlock(row, p, s));
    if (day.overflow >= 1)
        events.push_back(Text(QStringLiteral("+%1").arg(day.overflow))
                             .font(textFont(p, 44 * s * pz, Weight::regular).monospacedDigit())
                             .foreground(p.secondary)
                             .fixedSize()
                             .tag("week.rest"));
    return onPhotoShadow(HStack(VAlign::firstTextBaseline, 0,
                             {
                                 HStack(VAlign::firstTextBaseline, 14 * s,
                                     {
                                         Text(day.label).font(titleFont(p, 58 * s * pz)).foreground(p.ink),
                                         Text(calendar.format(day.date, QStringLiteral("d")))
                                             .font(textFont(p, 44 * s * pz, Weight::regular).monospacedDigit())
                                             .foreground(p.secondary),
                                     })
                                     .frame(250 * s, std::nullopt, Alignment::leading()),
                                 HStack(VAlign::firstTextBaseline, 50 * s, std::move(events)),
                             }),
        p)
        .tag("week.day");
}

} // namespace

View WeekCard(const DashSnapshot& snapshot, const CardLayout& layout)
{
    return EnvironmentReader([snapshot, layout](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const LocalCalendar& calendar = cardCalendar(env);
        const double s = layout.scale();
        const double pz = p.zoom;
        int count = layout.compact ? 5 : 6;
        if (layout.isBig())
            --count;
        const int rowsPerDay = layout.compact ? 1 : 2;
        const QString heading = layout.compact ? QStringLiteral("This week") : QStringLiteral("The week ahead");
        const std::vector<Agenda::WeekDay> days = Agenda::weekDays(snapshot, count, rowsPerDay, calendar);

        const Moment todayStart = calendar.startOfDay(snapshot.now);
        const Moment first = calendar.addingDays(todayStart, 1).value_or(todayStart);
        const Moment last = calendar.addingDays(todayStart, 7).value_or(todayStart);
        const QString range = calendar.format(first, QStringLiteral("EEEMMMd")) + QStringLiteral(" \u2013 ")
            + calendar.format(last, QStringLiteral("EEEMMMd"));

        const View header
            = cardHeader(onPhotoShadow(VStack(HAlign::leading, 4,
                                           {
                                               Text(heading).font(titleFont(p, 120 * s * pz)).foreground(p.ink),
                                               Text(range)
                                                   .font(textFont(p, 48 * s * pz, Weight::regular))
                                                   .foreground(p.secondary)
                                                   .tag("week.range"),
                                           }),
                             p)
                             .tag("week.heading"),
                cardBadge(snapshot, CardKind::week, layout, 10 * s));

        View list;
        if (days.empty()) {
            const QString message = Agenda::hasNoCalendars(snapshot) ? QStringLiteral("No calendars chosen yet.")
                                                                     : QStringLiteral("A quiet week ahead.");
            list = cardMessage(message, p, 60 * s * pz, "week.empty");
        } else {
            std::vector<View> lines;
            for (const Agenda::WeekDay& day : days)
                lines.push_back(dayLine(day, p, s, calendar));
            list = VStack(HAlign::leading, 30 * s, std::move(lines));
        }

        return cardColumn(header, 40 * s, 44 * s, list, CardFooter::forCard(snapshot, CardKind::week, calendar).body())
            .padding(cardMargins(layout));
    });
}

} // namespace korvel
