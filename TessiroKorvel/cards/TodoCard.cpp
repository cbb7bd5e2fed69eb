#include "TessiroKorvel/cards/TodoCard.h"

#include "TessiroKorvel/cards/Agenda.h"
#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardColor.h"
#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/WeatherBadge.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <QTextBoundaryFinder>

namespace korvel {

using namespace layout;

QString nameTagText(const QString& name)
{
    // Characters as a reader counts them: grapheme clusters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    std::vector<qsizetype> ends;
    while (finder.toNextBoundary() > 0)
        ends.push_back(finder.position());
    if (ends.size() <= 14)
        return name;
    return name.left(ends[12]) + QStringLiteral("\u2026");
}

View NameTag(const QString& name, const QString& colorHex, double scale)
{
    return EnvironmentReader([name, colorHex, scale](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        return Text(nameTagText(name))
            .font(textFont(p, 40 * scale * p.zoom, Weight::semibold))
            .foreground(Qt::white)
            .lineLimit(1)
            .fixedSize()
            .padding(Edges::horizontal(), 22 * scale)
            .padding(Edges::vertical(), 7 * scale)
            .background(Capsule(CornerStyle::continuous).fill(colorFromHex(colorHex)))
            .tag("todo.name");
    });
}

namespace {

View todoRow(const TodoItem& item, const DashSnapshot& snapshot, const CardSetup& setup, const CardPalette& p, double s,
    const LocalCalendar& calendar)
{
    const double Z = p.zoom;
    View tag;
    if (setup.names && snapshot.settings.showAssignees && item.assignee && item.assigneeColorHex)
        tag = NameTag(*item.assignee, *item.assigneeColorHex, s);
    View due;
    if (setup.dueDates && item.due) {
        const bool overdue = *item.due < calendar.startOfDay(snapshot.now);
        due = Text(Agenda::todoDueLabel(*item.due, item.dueHasTime, snapshot.now, calendar))
                  .font(textFont(p, 44 * s * Z, overdue ? Weight::semibold : Weight::regular))
                  .foreground(overdue ? p.accent : p.secondary)
                  .fixedSize()
                  .tag("todo.due");
    }
    return onPhotoShadow(HStack(VAlign::center, 34 * s,
                             {
                                 Circle().strokeBorder(colorFromHex(item.colorHex), 6 * s).frame(52 * s, 52 * s),
                                 Text(item.title.isEmpty() ? QStringLiteral("Untitled") : item.title)
                                     .font(textFont(p, 62 * s * Z, Weight::medium))
                                     .foreground(p.ink)
                                     .lineLimit(1)
                                     .minimumScaleFactor(0.85)
                                     .truncationMode(TruncationMode::tail)
                                     .tag("todo.title"),
                                 Spacer(20 * s),
                                 tag,
                                 due,
                             }),
        p)
        .tag("todo.row");
}

QString countLine(size_t count)
{
    if (count == 0)
        return QStringLiteral("All done");
    if (count == 1)
        return QStringLiteral("1 thing left");
    return QStringLiteral("%1 things left").arg(count);
}

} // namespace

View TodoCard(const DashSnapshot& snapshot, const CardLayout& layout)
{
    return EnvironmentReader([snapshot, layout](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const LocalCalendar& calendar = cardCalendar(env);
        const double s = layout.scale();
        const double Z = p.zoom;
        const CardSetup setup = snapshot.settings.setupForKind(CardKind::todo);
        int limit = layout.compact ? 5 : 6;
        if (layout.isBig())
            --limit;
        const int count = int(snapshot.todos.size());
        const int drawn = count <= limit ? count : limit - 1;

        const View header = cardHeader(
            onPhotoShadow(
                VStack(HAlign::leading, 4,
                    {
                        Text(snapshot.todoTitle).font(titleFont(p, 120 * s * Z)).foreground(p.ink).lineLimit(1),
                        Text(countLine(snapshot.todos.size()))
                            .font(textFont(p, 48 * s * Z, Weight::regular))
                            .foreground(p.secondary)
                            .tag("todo.count"),
                    }),
                p),
            cardBadge(snapshot, CardKind::todo, layout, 10 * s));

        View list;
        if (snapshot.todos.empty()) {
            const QString message = snapshot.settings.todoListIDs.empty()
                ? QStringLiteral("Pick a Reminders list in Sources.")
                : QStringLiteral("Nothing on the list.");
            list = cardMessage(message, p, 60 * s * Z, "todo.empty");
        } else {
            std::vector<View> rows;
            for (int i = 0; i < drawn; ++i)
                rows.push_back(todoRow(snapshot.todos[size_t(i)], snapshot, setup, p, s, calendar));
            if (drawn < count)
                rows.push_back(onPhotoShadow(Text(QStringLiteral("+ %1 more").arg(count - drawn))
                                                 .font(textFont(p, 46 * s * Z, Weight::regular))
                                                 .foreground(p.secondary)
                                                 .padding(Edge::leading, 86 * s),
                    p)
                                   .tag("todo.more"));
            list = VStack(HAlign::leading, 30 * s, std::move(rows));
        }

        const View column
            = cardColumn(header, 40 * s, 44 * s, list, CardFooter::forCard(snapshot, CardKind::todo, calendar).body());
        return VStack(HAlign::leading, 0, { HStack(VAlign::top, 64 * s, { column }) }).padding(cardMargins(layout));
    });
}

} // namespace korvel
