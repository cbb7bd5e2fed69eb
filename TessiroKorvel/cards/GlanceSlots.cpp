/*
 * Draws the body of each panel slot. GlanceSlot reads the palette, zoom and calendar from the
 * environment, bundles them with the snapshot into a SlotStyle, and sends the complication to one
 * builder. Complications that are not slot widgets give an empty View. Most builders ask Agenda,
 * MonthPlan, Glance or the snapshot for rows limited by the row budget, show a message when there
 * is nothing to show, add a "+ N more" line when rows were cut, and return the header over the
 * rows through SlotStyle::column. month and forecast take no budget.
 */
#include "TessiroKorvel/cards/Agenda.h"
#include "TessiroKorvel/cards/CardColor.h"
#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/GlancePanel.h"
#include "TessiroKorvel/cards/MonthPlan.h"
#include "TessiroKorvel/cards/NewsCard.h"
#include "TessiroKorvel/cards/TodoCard.h"
#include "TessiroKorvel/cards/WeatherIcon.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <QLocale>

namespace korvel {

using namespace layout;

namespace {

// What every slot draws with: the palette, its zoom and the calendar of the pass.
struct SlotStyle
{
    // SlotStyle holds references only, so it must not outlive the environment pass and the
    // snapshot it was built from.
    const DashSnapshot& snapshot;
    const CardPalette& p;
    const LocalCalendar& calendar;
    double z;

    // Every font size is scaled by the zoom here; for example, 34 at zoom 1.5 becomes 51.
    Font text(double size, Weight weight) const { return textFont(p, size * z, weight); }

    View header(const QString& title) const
    {
        return Text(title)
            .font(text(24, Weight::semibold))
            .foreground(p.accent)
            .textCase(TextCase::upper)
            .tracking(2.5)
            .lineLimit(1)
            .padding(Edge::bottom, 10)
            .tag("glance.slot");
    }

    View empty(const QString& message) const
    {
        return Text(message).font(text(32, Weight::regular)).foreground(p.secondary).tag("glance.empty");
    }

    // Callers pass an indent so that the line starts under a column of the rows above it.
    View more(int count, double indent) const
    {
        return Text(QStringLiteral("+ %1 more").arg(count))
            .font(text(28, Weight::regular))
            .foreground(p.secondary)
            .lineLimit(1)
            .padding(Edge::leading, indent)
            .tag("glance.more");
    }

    // The size is used as given, so callers scale it by the zoom themselves where they want it
    // scaled.
    View dot(const QString& hex, double size) const { return Circle().fill(colorFromHex(hex)).frame(size, size); }

    // Muted rows drop to regular weight and the secondary colour. Tail truncation keeps a long
    // title on one line.
    View title(const AgendaRow& row) const
    {
        return Text(row.title)
            .font(text(34, row.muted ? Weight::regular : Weight::medium))
            .foreground(row.muted ? p.secondary : p.ink)
            .lineLimit(1)
            .truncationMode(TruncationMode::tail);
    }

    // The header is put in front of the parts, so the slot always shows its heading, even above an
    // empty message.
    static View column(const View& header, std::vector<View> parts, double spacing = 8)
    {
        parts.insert(parts.begin(), header);
        return VStack(HAlign::leading, spacing, std::move(parts));
    }
};

// Each row has a fixed-width day label, a fixed-width time, a colour dot and the title. dayLabel
// is set only on some rows, and the others show an empty label.
View comingUp(const SlotStyle& slot, int budget)
{
    const Agenda::Upcoming agenda = Agenda::upcoming(slot.snapshot, 4, budget, slot.calendar);
    std::vector<View> parts;
    if (agenda.rows.empty())
        parts.push_back(slot.empty(agenda.empty));
    for (size_t i = 0; i < agenda.rows.size(); ++i) {
        const Agenda::UpcomingRow& row = agenda.rows[i];
        // The dot's firstTextBaseline guide is its height minus 1, so the dot sits on the text
        // baseline and dips one point below it.
        View line = HStack(VAlign::firstTextBaseline, 16,
            {
                Text(row.dayLabel.value_or(QString()))
                    .font(slot.text(24, Weight::semibold))
                    .foreground(slot.p.secondary)
                    .textCase(TextCase::upper)
                    .tracking(1.5)
                    .lineLimit(1)
                    .frame(96 * slot.z, std::nullopt, Alignment::leading()),
                Text(row.row.time)
                    .font(slot.text(30, Weight::medium).monospacedDigit())
                    .foreground(slot.p.secondary)
                    .lineLimit(1)
                    .minimumScaleFactor(0.8)
                    .frame(104 * slot.z, std::nullopt, Alignment::leading()),
                slot.dot(row.row.colorHex, 14)
                    .alignmentGuide(VAlign::firstTextBaseline, [](const Dimensions& d) { return d.height - 1; }),
                slot.title(row.row),
            });
        // A row with a day label starts a new day. The extra 6 points of top padding separate
        // days, but are never added above the first row.
        if (row.dayLabel && i > 0)
            line = line.padding(Edge::top, 6);
        parts.push_back(line.tag("glance.row"));
    }
    // At zoom 1 the indent of 112 is the 96-point day label plus the 16-point spacing, so "+ N
    // more" lines up with the time column.
    if (agenda.overflow >= 1)
        parts.push_back(slot.more(agenda.overflow, 112 * slot.z));
    return SlotStyle::column(slot.header(QStringLiteral("Coming up")), std::move(parts));
}

// Rows here have no day column: a 150-point time, a dot and the title.
View today(const SlotStyle& slot, int budget)
{
    const Agenda::Today agenda = Agenda::today(slot.snapshot, budget, slot.calendar);
    std::vector<View> parts;
    if (agenda.rows.empty())
        parts.push_back(slot.empty(agenda.empty));
    for (const AgendaRow& row : agenda.rows)
        parts.push_back(HStack(VAlign::center, 18,
            {
                Text(row.time)
                    .font(slot.text(30, Weight::medium).monospacedDigit())
                    .foreground(slot.p.secondary)
                    .lineLimit(1)
                    .frame(150 * slot.z, std::nullopt, Alignment::leading()),
                slot.dot(row.colorHex, 14),
                slot.title(row),
            })
                            .tag("glance.row"));
    // At zoom 1 the indent of 182 is the 150-point time, the 18-point spacing and the 14-point
    // dot, which puts the line just past the dots.
    if (agenda.overflow >= 1)
        parts.push_back(slot.more(agenda.overflow, 182 * slot.z));
    // The header says Tomorrow only when Agenda's heading is exactly "Tomorrow"; any other heading
    // shows Today.
    const bool tomorrow = agenda.heading == QLatin1String("Tomorrow");
    return SlotStyle::column(
        slot.header(tomorrow ? QStringLiteral("Tomorrow") : QStringLiteral("Today")), std::move(parts));
}

// Each day takes one line: its label, then all its events joined into one text.
View week(const SlotStyle& slot, int budget)
{
    const std::vector<Agenda::WeekDay> days = Agenda::weekDays(slot.snapshot, budget, 2, slot.calendar);
    std::vector<View> parts;
    if (days.empty())
        parts.push_back(slot.empty(QStringLiteral("Nothing else this week.")));
    for (const Agenda::WeekDay& day : days) {
        QStringList events;
        for (const AgendaRow& row : day.rows)
            events << (row.time == QLatin1String("All day") ? row.title : row.time + QLatin1Char(' ') + row.title);
        QString line = events.join(QStringLiteral(" \u00B7 "));
        if (day.overflow >= 1)
            line += QStringLiteral("  +%1").arg(day.overflow);
        parts.push_back(HStack(VAlign::firstTextBaseline, 18,
            {
                Text(day.label)
                    .font(slot.text(26, Weight::semibold))
                    .foreground(slot.p.secondary)
                    .textCase(TextCase::upper)
                    .lineLimit(1)
                    .frame(110 * slot.z, std::nullopt, Alignment::leading()),
                Text(line)
                    .font(slot.text(32, Weight::regular))
                    .foreground(slot.p.ink)
                    .lineLimit(1)
                    .truncationMode(TruncationMode::tail),
            })
                            .tag("glance.row"));
    }
    return SlotStyle::column(slot.header(QStringLiteral("This week")), std::move(parts));
}

// Draws a month grid: a row of weekday initials, then one row per week, each day cell holding its
// number over up to three event dots. The budget is not used, so the grid always shows every week
// of the plan.
View month(const SlotStyle& slot)
{
    const double z = slot.z;
    const MonthPlan plan = MonthPlan::make(slot.snapshot, 0, slot.calendar);
    // Day numbers are written in the calendar's locale, so they use that locale's digits.
    const QLocale locale(slot.calendar.localeId());
    std::vector<View> parts;
    std::vector<View> initials;
    // The narrow names: a name's first letter is the same for every day in some languages.
    for (const QString& initial : plan.weekdayInitials)
        initials.push_back(Text(initial)
                               .font(slot.text(22, Weight::semibold))
                               .foreground(slot.p.secondary)
                               .lineLimit(1)
                               .frame(FlexFrame { .maxWidth = infinity }));
    // Every initial and every day cell has an unbounded max width, so the columns share the row's
    // width equally and the numbers line up under their initials.
    parts.push_back(HStack(VAlign::center, 0, std::move(initials)));
    for (const MonthPlan::Week& week : plan.weeks) {
        std::vector<View> cells;
        for (const MonthPlan::Day& day : week.days) {
            // Today is drawn in the background colour on an accent circle. Days outside the month
            // are faded to half the secondary colour.
            View number = Text(locale.toString(day.number))
                              .font(slot.text(26, day.inMonth ? Weight::medium : Weight::regular).monospacedDigit())
                              .foreground(day.isToday ? slot.p.background
                                      : day.inMonth   ? slot.p.ink
                                                      : withOpacity(slot.p.secondary, 0.5))
                              .lineLimit(1)
                              .fixedSize()
                              .frame(38 * z, 38 * z);
            if (day.isToday)
                number = number.background(Circle().fill(slot.p.accent));
            std::vector<View> dots;
            const QStringList colors = MonthPlan::dayColors(day.date, slot.snapshot, slot.calendar);
            // Only the first three colours become dots; any more on that day are dropped.
            for (qsizetype i = 0; i < std::min<qsizetype>(3, colors.size()); ++i)
                dots.push_back(slot.dot(colors[i], 9 * z));
            // The dot row has a fixed height of 10 × zoom, so days with no events stay as tall as
            // the others and the week rows stay even.
            cells.push_back(VStack(HAlign::center, 4 * z,
                {
                    number,
                    HStack(VAlign::center, 3 * z, std::move(dots)).frame(std::nullopt, 10 * z),
                })
                                .frame(FlexFrame { .maxWidth = infinity }));
        }
        parts.push_back(HStack(VAlign::top, 0, std::move(cells)).tag("glance.week"));
    }
    return SlotStyle::column(slot.header(plan.monthName), std::move(parts));
}

// listedWithMoreLine decides how many to-dos fit in the budget while leaving room for the "+ N
// more" line when some must be cut.
View todo(const SlotStyle& slot, int budget)
{
    const DashSnapshot& s = slot.snapshot;
    const int count = int(s.todos.size());
    const int listed = Glance::listedWithMoreLine(count, budget);
    const Moment todayStart = slot.calendar.startOfDay(s.now);
    std::vector<View> parts;
    // The empty message appears only when the list has no items at all, not when the budget lets
    // none of them through.
    if (count == 0)
        parts.push_back(slot.empty(QStringLiteral("Nothing on the list.")));
    for (int i = 0; i < listed; ++i) {
        const TodoItem& item = s.todos[size_t(i)];
        std::vector<View> row {
            Circle().strokeBorder(colorFromHex(item.colorHex), 4).frame(30 * slot.z, 30 * slot.z),
            Text(item.title.isEmpty() ? QStringLiteral("Untitled") : item.title)
                .font(slot.text(34, Weight::medium))
                .foreground(slot.p.ink)
                .lineLimit(1)
                .minimumScaleFactor(0.85)
                .truncationMode(TruncationMode::tail),
            Spacer(10),
        };
        // The assignee tag needs the setting turned on and both the name and its colour present;
        // if either one is missing, no tag is drawn.
        if (s.settings.showAssignees && item.assignee && item.assigneeColorHex)
            row.push_back(NameTag(*item.assignee, *item.assigneeColorHex, 0.68 * slot.z).fixedSize());
        if (item.due) {
            // An item counts as overdue only when it is due before the start of today, so
            // something due earlier today is not overdue. Overdue items use semibold text in the
            // accent colour.
            const bool overdue = *item.due < todayStart;
            row.push_back(Text(Agenda::todoDueLabel(*item.due, item.dueHasTime, s.now, slot.calendar))
                              .font(slot.text(26, overdue ? Weight::semibold : Weight::regular))
                              .foreground(overdue ? slot.p.accent : slot.p.secondary)
                              .lineLimit(1)
                              .fixedSize());
        }
        parts.push_back(HStack(VAlign::center, 18, std::move(row)).tag("glance.row"));
    }
    // At zoom 1 the indent of 48 is the 30-point circle plus the 18-point spacing, which lines the
    // more line up with the titles.
    if (listed < count)
        parts.push_back(slot.more(count - listed, 48 * slot.z));
    return SlotStyle::column(slot.header(s.todoTitle), std::move(parts));
}

View news(const SlotStyle& slot, int budget)
{
    const DashSnapshot& s = slot.snapshot;
    // The number shown is limited by the headline count, the row budget and the news-count setting
    // together. This slot adds no "+ N more" line.
    const int listed = Glance::headlinesListed(int(s.headlines.size()), budget, s.settings.newsCount);
    std::vector<View> parts;
    if (s.headlines.empty())
        parts.push_back(slot.empty(QStringLiteral("No headlines right now.")));
    for (int i = 0; i < listed; ++i) {
        const Headline& headline = s.headlines[size_t(i)];
        QString source = headline.source;
        // The age is added after a middle dot only when headlineAgeText returns one; otherwise
        // only the source is shown.
        if (const std::optional<QString> age = headlineAgeText(headline, s.now, slot.calendar))
            source += QStringLiteral(" \u00B7 ") + *age;
        parts.push_back(VStack(HAlign::leading, 2,
            {
                Text(headline.title)
                    .font(slot.text(31, Weight::medium))
                    .foreground(slot.p.ink)
                    .lineLimit(1)
                    .minimumScaleFactor(0.85)
                    .truncationMode(TruncationMode::tail),
                Text(source)
                    .font(slot.text(23, Weight::regular))
                    .foreground(slot.p.secondary)
                    .lineLimit(1)
                    .truncationMode(TruncationMode::tail),
            })
                            .tag("glance.row"));
    }
    return SlotStyle::column(slot.header(QStringLiteral("News")), std::move(parts), 10);
}

// A forecast needs a report with at least two days. Without one, the message depends on whether a
// place has been picked.
View forecast(const SlotStyle& slot)
{
    const DashSnapshot& s = slot.snapshot;
    const double z = slot.z;
    std::vector<View> parts;
    if (!s.weather || s.weather->days.size() < 2) {
        parts.push_back(slot.empty(s.settings.place ? QStringLiteral("No forecast right now.")
                                                    : QStringLiteral("Pick a place for the weather.")));
    } else {
        std::vector<View> days;
        // Index 0 is skipped and the loop stops before 6, so at most five days are shown, for
        // example indices 1 to 5 of a seven-day report.
        for (size_t i = 1; i < std::min<size_t>(6, s.weather->days.size()); ++i) {
            const DayForecast& day = s.weather->days[i];
            days.push_back(VStack(HAlign::center, 6,
                {
                    Text(slot.calendar.format(day.date, QStringLiteral("EEE")))
                        .font(slot.text(26, Weight::semibold))
                        .foreground(slot.p.secondary)
                        .lineLimit(1),
                    WeatherIcon(day.code, true, 46 * z).frame(std::nullopt, 54 * z),
                    Text(degreesText(day.high) + QStringLiteral(" / ") + degreesText(day.low))
                        .font(slot.text(28, Weight::medium).monospacedDigit())
                        .foreground(slot.p.ink)
                        .lineLimit(1),
                })
                               .frame(FlexFrame { .maxWidth = infinity })
                               .tag("glance.day"));
        }
        parts.push_back(HStack(VAlign::top, 0, std::move(days)));
    }
    return SlotStyle::column(slot.header(QStringLiteral("Forecast")), std::move(parts));
}

View countdowns(const SlotStyle& slot, int budget)
{
    const std::vector<CountdownLine> lines = slot.snapshot.countdownLines(slot.calendar);
    const int count = int(lines.size());
    const int listed = Glance::countdownsListed(count, budget);
    std::vector<View> parts;
    if (lines.empty())
        parts.push_back(slot.empty(QStringLiteral("Nothing to count down to.")));
    // Taking the minimum keeps the index inside lines even if countdownsListed returns more than
    // the count.
    for (int i = 0; i < std::min(listed, count); ++i)
        parts.push_back(HStack(VAlign::firstTextBaseline, 16,
            {
                Text(lines[size_t(i)].lead)
                    .font(slot.text(40, Weight::semibold).monospacedDigit())
                    .foreground(slot.p.accent)
                    .lineLimit(1)
                    .fixedSize(),
                Text(Glance::bareCountdownText(lines[size_t(i)].text))
                    .font(slot.text(32, Weight::medium))
                    .foreground(slot.p.ink)
                    .lineLimit(1)
                    .truncationMode(TruncationMode::tail),
            })
                            .tag("glance.row"));
    // This more line has no indent, because the rows begin with a lead figure of varying width.
    if (listed < count)
        parts.push_back(slot.more(count - listed, 0));
    return SlotStyle::column(slot.header(QStringLiteral("Countdowns")), std::move(parts));
}

} // namespace

// The lambda copies the shared_ptr, which keeps the snapshot alive while the environment reader
// may still run.
View GlanceSlot(Complication complication, std::shared_ptr<const DashSnapshot> data, int budget)
{
    return EnvironmentReader([complication, data, budget](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const SlotStyle slot { *data, p, cardCalendar(env), p.zoom };
        switch (complication.value()) {
        case Complication::comingUp:
            return comingUp(slot, budget);
        case Complication::today:
            return today(slot, budget);
        case Complication::week:
            return week(slot, budget);
        case Complication::month:
            return month(slot);
        case Complication::todo:
            return todo(slot, budget);
        case Complication::news:
            return news(slot, budget);
        case Complication::forecast:
            return forecast(slot);
        case Complication::countdowns:
            return countdowns(slot, budget);
        // These complications draw nothing as panel slots.
        case Complication::weather:
        case Complication::nextEvent:
        case Complication::todoCount:
        case Complication::sun:
        case Complication::countdown:
        case Complication::updated:
        case Complication::none:
            return View();
        }
        // This return covers any value of complication.value() that none of the cases match.
        return View();
    });
}

} // namespace korvel
