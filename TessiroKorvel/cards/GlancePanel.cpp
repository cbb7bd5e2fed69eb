/*
 * Builds the all-in-one panel: a date header with a corner widget, a rule, the face's slots in one
 * or more columns, and an optional footer. GlancePanel does its work inside an EnvironmentReader,
 * so the palette, zoom and calendar are read from the layout environment when the view is built,
 * and the face is picked from the snapshot's settings by card kind. Each slot column asks every
 * slot how many rows it wants, has Glance::rowBudgets split the column's row total among them, and
 * builds each slot through GlanceSlot with its share. The helpers corner and foot map a
 * complication to a small widget, or to an empty View when they have nothing to draw.
 */
#include "TessiroKorvel/cards/GlancePanel.h"

#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

namespace korvel {

using namespace layout;

namespace {

// Weather is checked first because it draws from the weather report, not from a Glance::Stat; with
// no report the corner is empty. Every other complication goes through Glance::cornerStat, and a
// nullopt result also leaves the corner empty.
View corner(Complication complication, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    if (complication == Complication::weather)
        return snapshot.weather ? MiniWeather(*snapshot.weather) : View();
    if (const std::optional<Glance::Stat> stat = Glance::cornerStat(complication, snapshot, calendar))
        return CornerStat(*stat);
    return View();
}

// Countdown and updated get their own views. Every other complication goes through
// Glance::footStat and comes out as an inline figure and text, or as an empty View when footStat
// returns nothing.
View foot(Complication complication, const DashSnapshot& snapshot, const CardPalette& p, const LocalCalendar& calendar)
{
    if (complication == Complication::countdown)
        return CountdownTags(snapshot.countdownLines(calendar), p.zoom);
    if (complication == Complication::updated)
        return Text(QStringLiteral("Updated ") + calendar.format(snapshot.now, QStringLiteral("jmm")))
            .font(textFont(p, 24 * p.zoom, Weight::regular))
            .foreground(withOpacity(p.secondary, 0.85))
            .lineLimit(1);
    if (const std::optional<Glance::Stat> stat = Glance::footStat(complication, snapshot, calendar))
        return InlineStat(stat->big, stat->small);
    return View();
}

// budgets is indexed in step with slotList, so Glance::rowBudgets must return one entry per wanted
// value. The row total comes from the slot count, the caller's extra rows and the zoom.
View slotColumn(const std::vector<Complication>& slotList, const std::shared_ptr<const DashSnapshot>& data, int extra,
    double zoom, const LocalCalendar& calendar)
{
    std::vector<int> wanted;
    for (Complication slot : slotList)
        wanted.push_back(Glance::rowsWanted(slot, *data, calendar));
    const std::vector<int> budgets = Glance::rowBudgets(Glance::rowTotal(int(slotList.size()), extra, zoom), wanted);
    std::vector<View> views;
    for (size_t i = 0; i < slotList.size(); ++i)
        views.push_back(GlanceSlot(slotList[i], data, budgets[i]));
    return VStack(HAlign::leading, 24 * zoom, std::move(views))
        .frame(FlexFrame { .maxWidth = infinity, .alignment = Alignment::topLeading() });
}

} // namespace

View GlancePanel(std::shared_ptr<const DashSnapshot> data, int extra, int columns, CardKind kind)
{
    // The lambda copies the shared_ptr, which keeps the snapshot alive for as long as the reader
    // may be run.
    return EnvironmentReader([data, extra, columns, kind](const Environment& env) {
        const DashSnapshot& snapshot = *data;
        const CardPalette& p = cardPalette(env);
        const LocalCalendar& calendar = cardCalendar(env);
        const double z = p.zoom;
        const GlanceFace face = snapshot.settings.faceForGlanceKind(kind);

        const View header = HStack(VAlign::top, std::nullopt,
            {
                VStack(HAlign::leading, 2,
                    {
                        Text(calendar.format(snapshot.now, QStringLiteral("EEEE")))
                            .font(titleFont(p, 76 * z))
                            .foreground(p.ink)
                            .lineLimit(1),
                        Text(calendar.format(snapshot.now, QStringLiteral("MMMMd")))
                            .font(textFont(p, 34 * z, Weight::regular))
                            .foreground(p.secondary)
                            .lineLimit(1),
                    })
                    .tag("glance.date"),
                Spacer(20),
                corner(face.corner, snapshot, calendar),
            });

        std::vector<View> columnViews;
        // Empty slot lists are skipped, so no blank column takes up the 90-point spacing.
        for (const std::vector<Complication>& slotList : Glance::slotColumns(face.panelSlots(), columns))
            if (!slotList.empty())
                columnViews.push_back(slotColumn(slotList, data, extra, z, calendar));
        // Two or more columns sit side by side, 90 points apart. A single column is used as it is,
        // and no columns gives an empty View.
        const View slotArea = columnViews.size() > 1 ? HStack(VAlign::top, 90, std::move(columnViews))
            : columnViews.empty()                    ? View()
                                                     : columnViews.front();

        View footer;
        // The zero-width Spacer pushes the right item to the trailing edge. fixedSize keeps that
        // item at its full width, so when space runs short the left item is the one that gives
        // way.
        if (Glance::hasFooter(face, snapshot)) {
            std::vector<View> items {
                foot(face.footLeft, snapshot, p, calendar),
                Spacer(0),
                foot(face.footRight, snapshot, p, calendar).fixedSize(),
            };
            // When due, the weather mark goes after the right item, at the far end of the footer.
            if (Glance::weatherMarkDue(face, snapshot))
                items.push_back(AppleWeatherMark(20));
            footer = HStack(VAlign::lastTextBaseline, 22, std::move(items)).tag("glance.footer");
        }

        // The 8-point Spacer between the slot area and the footer takes the leftover height, which
        // pushes the footer to the bottom of the offered space.
        return VStack(HAlign::leading, 0,
            {
                header,
                Rectangle().fill(p.rule).frame(std::nullopt, 2).padding(Edge::top, 20).padding(Edge::bottom, 22),
                slotArea,
                Spacer(8),
                footer,
            })
            .shrinkToFit()
            .tag("glance.panel");
    });
}

} // namespace korvel
