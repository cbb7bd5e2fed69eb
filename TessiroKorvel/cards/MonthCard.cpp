/*
 * Draws the month card: a heading with the month and year, an optional source legend and weather
 * badge, a week grid of day numbers and event bars, and in some layouts a nights-away column
 * beside the grid. MonthCard reads the month setup and builds a MonthPlan, then hands it to
 * monthGrid. monthGrid learns its size through SizeReader, so weeksArea can derive the row height
 * and how many bar lanes fit. weeksArea then calls MonthPlan::assignLanes and places every layer
 * by absolute offset. Detailed mode uses taller two-line bars, vertical column rules, a legend and
 * tighter margins, and never shows the nights-away column.
 */
#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardColor.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/MonthPlan.h"
#include "TessiroKorvel/cards/NightsAway.h"
#include "TessiroKorvel/cards/WeatherBadge.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <QLocale>
#include <cmath>

namespace korvel {

using namespace layout;

namespace {

// The sizes of a week row's parts: bar height, gap between lanes, the day number's band.
struct RowMetrics
{
    double bar;
    double gap;
    // The band is the space from a row's top to its first bar lane, which leaves room for the day
    // number.
    double band;
};

// Detailed bars are 48 s tall to hold two text lines; plain bars are 27 s for one line. All
// metrics scale with the card's s.
RowMetrics rowMetrics(double s, bool detailed)
{
    return detailed ? RowMetrics { 48 * s, 5 * s, 38 * s } : RowMetrics { 27 * s, 4 * s, 40 * s };
}

// The number is formatted in the calendar's locale, so day numbers and counts follow that locale
// rather than the system's.
QString localNumber(const CardContext& card, qint64 value)
{
    return QLocale(card.calendar.localeId()).toString(value);
}

View eventBar(const MonthPlan::Bar& bar, bool detailed, const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    const QColor color = colorFromHex(bar.row.colorHex);
    // Only a single-day timed bar in plain mode is prefixed with its time. Multi-day, all-day and
    // all detailed bars show the title alone, and detailed bars carry the timing on their second
    // line. The "All day" text check also catches rows whose time says so.
    const bool titleOnly = bar.multiDay || bar.allDay || detailed || bar.row.time == QLatin1String("All day");
    const QString label = titleOnly ? bar.row.title : bar.row.time + QLatin1Char(' ') + bar.row.title;

    std::vector<View> lines {
        Text(label)
            .font(card.text(23, bar.row.muted ? Weight::regular : Weight::medium))
            .foreground(bar.row.muted ? p.secondary : p.ink)
            .lineLimit(1)
            .truncationMode(TruncationMode::tail)
            .tag("month.bar"),
    };
    if (detailed) {
        // Every detailed bar has two lines, a blank one when there is nothing to say.
        const QString detail = !bar.detail.isEmpty() ? bar.detail
            : bar.allDay                             ? QStringLiteral("All day")
                                                     : QStringLiteral(" ");
        lines.push_back(Text(detail)
                            .font(card.text(18, Weight::regular))
                            .foreground(p.secondary)
                            .lineLimit(1)
                            .truncationMode(TruncationMode::tail));
    }
    std::vector<View> content;
    // The solid stripe marks the day an event starts, so a bar continuing from the previous week
    // has none.
    if (!bar.continuesLeft)
        content.push_back(Rectangle().fill(color).frame(6 * s, std::nullopt));
    content.push_back(VStack(HAlign::leading, s, std::move(lines)).padding(Edges::horizontal(), 9 * s));
    // The zero spacer pushes the text to the leading side when the bar's frame is wider than its
    // content.
    content.push_back(Spacer(0));

    const double r = 7 * s;
    // The radii tied to continuesLeft and continuesRight go square on a continuing side, so a bar
    // split across weeks reads as one piece.
    const CornerRadii radii { bar.continuesLeft ? 0 : r, bar.continuesRight ? 0 : r, bar.continuesRight ? 0 : r,
        bar.continuesLeft ? 0 : r };
    // The tint is stronger on a photo (0.55 opacity) than on plain paper (0.22), so the bar stays
    // visible over an image.
    return HStack(VAlign::center, 0, std::move(content))
        .background(withOpacity(color, p.onPhoto ? 0.55 : 0.22))
        .clipShape(RoundedRectangle(radii));
}

View dayNumber(const MonthPlan::Day& day, const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    // Today's number uses the background colour on an accent circle. Days outside the month are
    // drawn in faded secondary, regular weight.
    View number = Text(localNumber(card, day.number))
                      .font(card.text(29, day.inMonth ? Weight::medium : Weight::regular).monospacedDigit())
                      .foreground(day.isToday ? p.background
                              : day.inMonth   ? p.ink
                                              : withOpacity(p.secondary, 0.55))
                      .fixedSize();
    View cell = number.frame(38 * s, 38 * s);
    if (day.isToday)
        cell = cell.background(Circle().fill(p.accent));
    return card.shadowed(cell).tag(day.isToday ? "month.today" : "month.day");
}

// The week rows: grid lines, day numbers, overflow counts and the bars packed into the
// lanes that the row height leaves room for.
View weeksArea(const MonthPlan& plan, bool detailed, const CardContext& card, QSizeF size)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    // At least one row is assumed, so a plan with no weeks does not divide by zero.
    const int n = std::max<int>(1, int(plan.weeks.size()));
    const double rowHeight = size.height() / n;
    const double column = size.width() / 7;
    const RowMetrics m = rowMetrics(s, detailed);
    // A quotient a hair short of a whole number counts as that number.
    const double fit = (rowHeight - m.band - 2 * s + m.gap) / (m.bar + m.gap) + 0.001;
    // For example, plain mode with s = 1 and rowHeight 150 gives (150 − 40 − 2 + 4) / 31 ≈ 3.61,
    // so 3 lanes. One gap is added because the last lane needs none below it. A fit below 2, or
    // one that is not finite, falls back to a single lane.
    const int lanes = std::isfinite(fit) && fit >= 2 ? int(fit) : 1;
    // Bars that do not fit within the lane count are dropped from the packed plan and counted per
    // day in week.hidden.
    const MonthPlan packed = MonthPlan::assignLanes(plan, lanes);

    std::vector<View> layers;
    // Draws n + 1 horizontal rules, one at every row boundary including the top and bottom edges.
    // The six inner column rules are drawn only in detailed mode. The rule colour is captured by
    // value.
    layers.push_back(Canvas([n, rowHeight, column, detailed, rule = p.rule](QPainter& painter, QSizeF area) {
        QPen pen(rule, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.setPen(pen);
        QPainterPath path;
        for (int i = 0; i <= n; ++i) {
            path.moveTo(0, i * rowHeight);
            path.lineTo(area.width(), i * rowHeight);
        }
        if (detailed)
            for (int k = 1; k <= 6; ++k) {
                path.moveTo(k * column, 0);
                path.lineTo(k * column, area.height());
            }
        painter.drawPath(path);
    }));
    // Every layer is offset inside a top-leading ZStack, so all positions below are absolute
    // within the area.
    for (const MonthPlan::Week& week : packed.weeks) {
        const double top = week.index * rowHeight;
        for (int c = 0; c < 7; ++c) {
            const MonthPlan::Day& day = week.days[size_t(c)];
            layers.push_back(dayNumber(day, card).offset(c * column + 6 * s, top + 2 * s));
            const int hidden = week.hidden[size_t(c)];
            // The "+N" count starts 44 s into the column and is right-aligned in a frame column −
            // 56 s wide, clamped at 0 for very narrow columns.
            if (hidden > 0)
                layers.push_back(
                    card.shadowed(Text(QLatin1Char('+') + localNumber(card, hidden))
                                      .font(card.text(20, Weight::regular))
                                      .foreground(p.secondary)
                                      .lineLimit(1)
                                      .frame(std::max(0.0, column - 56 * s), std::nullopt, Alignment::trailing()))
                        .tag("month.more")
                        .offset(c * column + 44 * s, top + 10 * s));
        }
        for (const MonthPlan::Bar& bar : week.bars) {
            // A side where the event starts or ends within this week is inset 6 s. A continuing
            // side reaches the cell edge, so the pieces meet across weeks.
            const double left = bar.continuesLeft ? 0 : 6 * s;
            const double right = bar.continuesRight ? 0 : 6 * s;
            // For example, with column = 100 and s = 1, a bar over columns 2–4 that starts and
            // ends this week is 300 − 12 = 288 wide at x = 206. The width never drops below 8
            // points.
            const double width = std::max(8.0, (bar.endCol - bar.startCol + 1) * column - left - right);
            // Lane k sits at the band's bottom plus k × (bar + gap), matching the fit calculation
            // above.
            layers.push_back(eventBar(bar, detailed, card)
                                 .frame(width, m.bar)
                                 .offset(bar.startCol * column + left, top + m.band + bar.lane * (m.bar + m.gap)));
        }
    }
    return ZStack(Alignment::topLeading(), std::move(layers))
        .frame(size.width(), size.height(), Alignment::topLeading());
}

// Each weekday label stretches to an equal share of the width with a 14 s leading inset. The weeks
// area is built only once SizeReader supplies its size, with the plan and card copied into the
// lambda.
View monthGrid(const MonthPlan& plan, bool detailed, const CardContext& card)
{
    const double s = card.s;
    std::vector<View> labels;
    for (const QString& name : plan.weekdayNames)
        labels.push_back(Text(name)
                             .font(card.text(22, Weight::semibold))
                             .foreground(card.p.secondary)
                             .textCase(TextCase::upper)
                             .tracking(2)
                             .lineLimit(1)
                             .padding(Edge::leading, 14 * s)
                             .frame(FlexFrame { .maxWidth = infinity, .alignment = Alignment::leading() }));
    return VStack(HAlign::center, 0,
        {
            card.shadowed(HStack(VAlign::center, 0, std::move(labels)))
                .padding(Edge::bottom, 10 * s)
                .tag("month.weekdays"),
            SizeReader([plan, detailed, card](QSizeF size) { return weeksArea(plan, detailed, card, size); }),
        });
}

// fixedSize(false, true) keeps the row at its natural height while letting its width shrink, so
// the titles truncate instead of wrapping.
View nightsAwayRow(const NightsAway::Row& row, const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    const View texts = VStack(HAlign::leading, 3 * s,
        {
            Text(row.when).font(card.text(27, Weight::semibold).monospacedDigit()).foreground(p.accent).lineLimit(1),
            Text(row.title)
                .font(card.text(34, row.muted ? Weight::regular : Weight::medium))
                .foreground(row.muted ? p.secondary : p.ink)
                .lineLimit(1)
                .truncationMode(TruncationMode::tail),
            Text(row.detail)
                .font(card.text(24, Weight::regular))
                .foreground(p.secondary)
                .lineLimit(1)
                .truncationMode(TruncationMode::tail),
        });
    // The colour bar runs the row's full height beside the texts.
    return card
        .shadowed(texts.padding(Edge::leading, 24 * s)
                      .background(RoundedRectangle(3 * s)
                                      .fill(colorFromHex(row.colorHex))
                                      .frame(8 * s, std::nullopt)
                                      .padding(Edges::vertical(), 4 * s),
                          Alignment::leading()))
        .fixedSize(false, true)
        .tag("nights.row");
}

} // namespace

// Shows the heading, then either the empty message or the rows, then a "+ N more" line when the
// list reports any overflow.
View NightsAwayList(const CardContext& card, int maxRows)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    const NightsAway list = NightsAway::make(card.snapshot(), 3, maxRows, card.calendar);
    std::vector<View> items {
        card.shadowed(VStack(HAlign::leading, 4 * s,
            {
                Text(QStringLiteral("NIGHTS AWAY"))
                    .font(card.text(24, Weight::semibold))
                    .foreground(p.accent)
                    .tracking(2.5)
                    .lineLimit(1),
                Text(QStringLiteral("The next three months"))
                    .font(card.text(26, Weight::regular))
                    .foreground(p.secondary)
                    .lineLimit(1),
            })),
    };
    if (list.rows.empty())
        items.push_back(cardMessage(card, list.empty, 32, "nights.empty"));
    for (const NightsAway::Row& row : list.rows)
        items.push_back(nightsAwayRow(row, card));
    if (list.overflow >= 1)
        items.push_back(card.shadowed(Text(QStringLiteral("+ %1 more").arg(localNumber(card, list.overflow)))
                                          .font(card.text(28, Weight::regular))
                                          .foreground(p.secondary))
                            .tag("nights.more"));
    return VStack(HAlign::leading, 22 * s, std::move(items)).tag("nights");
}

View MonthCard(const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    const DashSnapshot& snapshot = card.snapshot();
    const CardSetup setup = snapshot.settings.setupForKind(CardKind::month);
    const bool detailed = setup.detailed;
    const bool compact = card.layout.compact;
    const MonthPlan plan = MonthPlan::make(snapshot, setup.monthOffset, card.calendar);
    // The nights-away column appears only when upcoming is set and the layout is neither detailed
    // nor compact.
    const bool nights = setup.upcoming && !detailed && !compact;

    std::vector<View> heading {
        HStack(VAlign::firstTextBaseline, 26 * s,
            {
                Text(plan.monthName).font(card.title(detailed ? 84 : 104)).foreground(p.ink).lineLimit(1),
                Text(plan.yearName)
                    .font(card.text(detailed ? 42 : 50, Weight::regular))
                    .foreground(p.secondary)
                    .lineLimit(1),
            }),
    };
    if (detailed && !plan.sources.empty()) {
        std::vector<View> entries;
        // The legend lists at most six sources, in the order the plan found them.
        for (size_t i = 0; i < std::min<size_t>(6, plan.sources.size()); ++i)
            entries.push_back(HStack(VAlign::center, 8 * s,
                {
                    RoundedRectangle(3 * s).fill(colorFromHex(plan.sources[i].colorHex)).frame(14 * s, 22 * s),
                    Text(plan.sources[i].name).font(card.text(24, Weight::medium)).foreground(p.secondary).lineLimit(1),
                }));
        heading.push_back(HStack(VAlign::center, 22 * s, std::move(entries)).tag("month.legend"));
    }
    View badge;
    // The badge stays a default View unless the setup wants weather and the snapshot has a report.
    // Detailed mode draws it at 0.7 scale.
    if (setup.weather && snapshot.weather)
        badge = WeatherBadge(*snapshot.weather, detailed ? 0.7 : 1.0, detailed || compact).padding(Edge::top, 6 * s);
    const View header
        = cardHeader(card.shadowed(VStack(HAlign::leading, 6 * s, std::move(heading))).tag("month.heading"), badge);

    std::vector<View> row {
        monthGrid(plan, detailed, card)
            .frame(FlexFrame { .maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading() })
    };
    if (nights) {
        // Big layouts allow 5 rows in the list; the others allow 6.
        const int maxRows = card.layout.isBig() ? 5 : 6;
        // The column keeps to the grid's height; a list that needs more is drawn smaller.
        row.push_back(NightsAwayList(card, maxRows)
                          .shrinkToFit()
                          .frame(FlexFrame { .minWidth = 520 * s,
                              .maxWidth = 520 * s,
                              .maxHeight = infinity,
                              .alignment = Alignment::topLeading() }));
    }

    const double ruleGap = detailed ? 18 * s : 28 * s;
    const double side = detailed ? (compact ? 50.4 : 72) : (compact ? 84 : 120);
    const double base = compact ? 84 : 100;
    // For example, the plain full layout gets 80 top, 55 bottom and 120 on each side. The detailed
    // compact layout gets 42 top, 33.6 bottom and 50.4 on each side.
    const EdgeInsets margins { base * (detailed ? 0.5 : 0.8), side, base * (detailed ? 0.4 : 0.55), side };
    return VStack(HAlign::leading, 0,
        {
            header,
            Rule().padding(Edge::top, ruleGap).padding(Edge::bottom, detailed ? 18 * s : 30 * s),
            HStack(VAlign::top, 64 * s, std::move(row)).frame(FlexFrame { .maxHeight = infinity }),
            cardFooter(card).padding(Edge::top, detailed ? 14 * s : 22 * s),
        })
        .padding(margins);
}

} // namespace korvel
