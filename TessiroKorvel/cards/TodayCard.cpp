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

View eventLine(const AgendaRow& row, const CardPalette& p, double s)
{
    const double pz = p.zoom;
    return onPhotoShadow(HStack(VAlign::center, 34 * s,
                             {
                                 Text(row.time)
                                     .font(textFont(p, 50 * s * pz, Weight::medium).monospacedDigit())
                                     .foreground(p.secondary)
                                     .lineLimit(1)
                                     .frame(270 * s, std::nullopt, Alignment::trailing()),
                                 Dot(row.colorHex, 26 * s),
                                 Text(row.title)
                                     .font(textFont(p, 62 * s * pz, row.muted ? Weight::regular : Weight::medium))
                                     .foreground(row.muted ? p.secondary : p.ink)
                                     .lineLimit(1)
                                     .truncationMode(TruncationMode::tail),
                             }),
        p)
        .tag("today.row");
}

} // namespace

View TodayCard(const DashSnapshot& snapshot, const CardLayout& layout)
{
    return EnvironmentReader([snapshot, layout](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const LocalCalendar& calendar = cardCalendar(env);
        const double s = layout.scale();
        const double pz = p.zoom;
        int maxRows = layout.compact ? 5 : 6;
        if (layout.isBig())
            --maxRows;
        const Agenda::Today agenda = Agenda::today(snapshot, maxRows, calendar);

        const View header = cardHeader(
            onPhotoShadow(
                VStack(HAlign::leading, 4,
                    {
                        Text(agenda.heading).font(titleFont(p, 132 * s * pz)).foreground(p.ink),
                        Text(agenda.subheading).font(textFont(p, 52 * s * pz, Weight::regular)).foreground(p.secondary),
                    }),
                p)
                .tag("today.heading"),
            cardBadge(snapshot, CardKind::today, layout, 14 * s));

        View list;
        if (agenda.rows.empty()) {
            list = cardMessage(agenda.empty, p, 60 * s * pz, "today.empty");
        } else {
            std::vector<View> lines;
            for (const AgendaRow& row : agenda.rows)
                lines.push_back(eventLine(row, p, s));
            if (agenda.overflow >= 1)
                lines.push_back(onPhotoShadow(Text(QStringLiteral("+ %1 more").arg(agenda.overflow))
                                                  .font(textFont(p, 46 * s * pz, Weight::regular))
                                                  .foreground(p.secondary)
                                                  .padding(Edge::leading, 364 * s),
                    p)
                                    .tag("today.more"));
            list = VStack(HAlign::leading, 30 * s, std::move(lines));
        }

        return cardColumn(header, 40 * s, 46 * s, list, CardFooter::forCard(snapshot, CardKind::today, calendar).body())
            .padding(cardMargins(layout));
    });
}

} // namespace korvel
