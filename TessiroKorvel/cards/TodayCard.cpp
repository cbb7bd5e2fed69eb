/*
 * Builds the today card. Agenda::today supplies the heading, subheading, agenda rows up to the
 * card's row limit, the overflow count and an empty message. This file turns those into a header,
 * one line per event and a "+ N more" line, or the message when there are no rows.
 */
#include "TessiroKorvel/cards/Agenda.h"
#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/layout/Text.h"

namespace korvel {

using namespace layout;

namespace {

// Time right-aligned in a fixed 270 × s column, then a colour dot, then the title cut at its end.
// Muted rows drop to regular weight and the secondary colour.
View eventLine(const AgendaRow& row, const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    return card
        .shadowed(HStack(VAlign::center, 34 * s,
            {
                Text(row.time)
                    .font(card.text(50, Weight::medium).monospacedDigit())
                    .foreground(p.secondary)
                    .lineLimit(1)
                    .frame(270 * s, std::nullopt, Alignment::trailing()),
                Dot(row.colorHex, 26 * s),
                Text(row.title)
                    .font(card.text(62, row.muted ? Weight::regular : Weight::medium))
                    .foreground(row.muted ? p.secondary : p.ink)
                    .lineLimit(1)
                    .truncationMode(TruncationMode::tail),
            }))
        .tag("today.row");
}

} // namespace

View TodayCard(const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    const Agenda::Today agenda = Agenda::today(card.snapshot(), card.rowLimit(), card.calendar);

    const View header = cardHeader(
        card.shadowed(VStack(HAlign::leading, 4,
                          {
                              Text(agenda.heading).font(card.title(132)).foreground(p.ink),
                              Text(agenda.subheading).font(card.text(52, Weight::regular)).foreground(p.secondary),
                          }))
            .tag("today.heading"),
        cardBadge(card, 14 * s));

    View list;
    if (agenda.rows.empty()) {
        list = cardMessage(card, agenda.empty, 60, "today.empty");
    } else {
        std::vector<View> lines;
        for (const AgendaRow& row : agenda.rows)
            lines.push_back(eventLine(row, card));
        // The leading 364 × s is 270 time column + 34 spacing + 26 dot + 34 spacing, so "more"
        // starts under the titles.
        if (agenda.overflow >= 1)
            lines.push_back(card.shadowed(Text(QStringLiteral("+ %1 more").arg(agenda.overflow))
                                              .font(card.text(46, Weight::regular))
                                              .foreground(p.secondary)
                                              .padding(Edge::leading, 364 * s))
                                .tag("today.more"));
        // Each event line is separated by 30 × s.
        list = VStack(HAlign::leading, 30 * s, std::move(lines));
    }

    return cardColumn(header, 40 * s, 46 * s, list, cardFooter(card)).padding(cardMargins(card.layout));
}

} // namespace korvel
