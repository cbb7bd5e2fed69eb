#include "TessiroKorvel/cards/TodoCard.h"

#include "TessiroKorvel/cards/Agenda.h"
#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardColor.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <QTextBoundaryFinder>

namespace korvel {

using namespace layout;

// Returns the name unchanged when it has at most 14 grapheme clusters. Otherwise it keeps the
// first 13 and appends an ellipsis, so the tag shows at most 14 visible characters.
QString nameTagText(const QString& name)
{
    // Characters as a reader counts them: grapheme clusters.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    // ends[i] is the string offset just past cluster i + 1, so ends[12] is where the 13th cluster
    // ends.
    std::vector<qsizetype> ends;
    // The finder starts at offset 0 and returns -1 once no boundary is left, so an empty name
    // leaves ends empty and comes back as it is.
    while (finder.toNextBoundary() > 0)
        ends.push_back(finder.position());
    if (ends.size() <= 14)
        return name;
    // For a 20-letter Latin name, ends[12] is 13, giving the first 13 letters and "…". A letter
    // with a combining accent counts once, because the offsets come from cluster ends and not from
    // code units.
    return name.left(ends[12]) + QStringLiteral("\u2026");
}

View NameTag(const QString& name, const QString& colorHex, double scale)
{
    // The view is built later from the environment, so name, colour and scale are captured by
    // value.
    return EnvironmentReader([name, colorHex, scale](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        // The font size follows both scale and the palette's zoom; the padding follows scale
        // alone.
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

View todoRow(const TodoItem& item, const CardContext& card, const CardSetup& setup)
{
    const DashSnapshot& snapshot = card.snapshot();
    const double s = card.s;
    const CardPalette& p = card.p;
    View tag;
    // The tag needs the card's names switch, the showAssignees setting, and both the assignee and
    // its colour. If any is missing, tag stays an empty View, and due stays empty in the same way
    // when its switch or date is absent.
    if (setup.names && snapshot.settings.showAssignees && item.assignee && item.assigneeColorHex)
        tag = NameTag(*item.assignee, *item.assigneeColorHex, s);
    View due;
    if (setup.dueDates && item.due) {
        // Overdue means before the start of today. An item due at 08:00 today is not overdue at
        // 15:00, but one due yesterday at 23:00 is drawn semibold in the accent colour.
        const bool overdue = *item.due < card.calendar.startOfDay(snapshot.now);
        due = Text(Agenda::todoDueLabel(*item.due, item.dueHasTime, snapshot.now, card.calendar))
                  .font(card.text(44, overdue ? Weight::semibold : Weight::regular))
                  .foreground(overdue ? p.accent : p.secondary)
                  .fixedSize()
                  .tag("todo.due");
    }
    // The Spacer keeps at least 20 × s between the title and the trailing tag and due label. The
    // title first shrinks to 85% and only then has its tail cut.
    return card
        .shadowed(HStack(VAlign::center, 34 * s,
            {
                Circle().strokeBorder(colorFromHex(item.colorHex), 6 * s).frame(52 * s, 52 * s),
                Text(item.title.isEmpty() ? QStringLiteral("Untitled") : item.title)
                    .font(card.text(62, Weight::medium))
                    .foreground(p.ink)
                    .lineLimit(1)
                    .minimumScaleFactor(0.85)
                    .truncationMode(TruncationMode::tail)
                    .tag("todo.title"),
                Spacer(20 * s),
                tag,
                due,
            }))
        .tag("todo.row");
}

// Counts the whole list, not just the rows drawn: 0 gives "All done", 1 the singular, and any
// other count "N things left".
QString countLine(size_t count)
{
    if (count == 0)
        return QStringLiteral("All done");
    if (count == 1)
        return QStringLiteral("1 thing left");
    return QStringLiteral("%1 things left").arg(count);
}

} // namespace

View TodoCard(const CardContext& card)
{
    const DashSnapshot& snapshot = card.snapshot();
    const double s = card.s;
    const CardPalette& p = card.p;
    const CardSetup setup = card.setup();
    const int limit = card.rowLimit();
    const int count = int(snapshot.todos.size());
    // When every to-do fits, all are drawn; otherwise one row slot goes to the "+ N more" line.
    // With a limit of 5 and 8 to-dos, 4 rows are drawn and the line reads "+ 4 more". With exactly
    // 5 to-dos, all 5 show.
    const int drawn = count <= limit ? count : limit - 1;

    const View header
        = cardHeader(card.shadowed(VStack(HAlign::leading, 4,
                         {
                             Text(snapshot.todoTitle).font(card.title(120)).foreground(p.ink).lineLimit(1),
                             Text(countLine(snapshot.todos.size()))
                                 .font(card.text(48, Weight::regular))
                                 .foreground(p.secondary)
                                 .tag("todo.count"),
                         })),
            cardBadge(card, 10 * s));

    View list;
    if (snapshot.todos.empty()) {
        // With no to-dos, the message tells apart a card with no list chosen in the settings from
        // a chosen list that is empty.
        const QString message = snapshot.settings.todoListIDs.empty()
            ? QStringLiteral("Pick a Reminders list in Sources.")
            : QStringLiteral("Nothing on the list.");
        list = cardMessage(card, message, 60, "todo.empty");
    } else {
        std::vector<View> rows;
        for (int i = 0; i < drawn; ++i)
            rows.push_back(todoRow(snapshot.todos[size_t(i)], card, setup));
        // The 86 × s leading padding is the 52 × s ring plus the 34 × s row spacing, so "+ N more"
        // lines up with the titles above it.
        if (drawn < count)
            rows.push_back(card.shadowed(Text(QStringLiteral("+ %1 more").arg(count - drawn))
                                             .font(card.text(46, Weight::regular))
                                             .foreground(p.secondary)
                                             .padding(Edge::leading, 86 * s))
                               .tag("todo.more"));
        list = VStack(HAlign::leading, 30 * s, std::move(rows));
    }

    const View column = cardColumn(header, 40 * s, 44 * s, list, cardFooter(card));
    return VStack(HAlign::leading, 0, { HStack(VAlign::top, 64 * s, { column }) }).padding(cardMargins(card.layout));
}

} // namespace korvel
