/*
 * Shared pieces of list cards: margins, the weather badge, a header row, a secondary-text message,
 * the footer, and the column that stacks them. A list card builds its header from cardHeader and
 * cardBadge, then passes it with its list and cardFooter to cardColumn.
 */
#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/WeatherBadge.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

namespace korvel {

using namespace layout;

EdgeInsets cardMargins(const CardLayout& layout)
{
    const double side = layout.compact ? 84 : 120;
    const double top = layout.compact ? 84 : 100;
    // The bottom is 60% of the top: 100 gives 60, and the compact 84 gives 50.4.
    return { top, side, top * 0.6, side };
}

View cardBadge(const CardContext& card, double topPadding)
{
    const DashSnapshot& snapshot = card.snapshot();
    // No badge when the kind's setup turns weather off or the snapshot has no report. The header's
    // Spacer then has nothing to push.
    if (!card.setup().weather || !snapshot.weather)
        return View();
    return WeatherBadge(*snapshot.weather, 1, card.layout.compact).padding(Edge::top, topPadding);
}

View cardHeader(const View& heading, const View& badge)
{
    // The spacer keeps at least 40 points between heading and badge.
    return HStack(VAlign::top, std::nullopt, { heading, Spacer(40), badge });
}

View cardMessage(const CardContext& card, const QString& text, double size, const char* tag)
{
    return card.shadowed(Text(text).font(card.text(size, Weight::regular)).foreground(card.p.secondary).tag(tag));
}

View cardFooter(const CardContext& card)
{
    return CardFooter::forCard(card.snapshot(), card.kind, card.calendar).body();
}

View cardColumn(const View& header, double ruleAbove, double ruleBelow, const View& list, const View& footer)
{
    // The zero-length Spacer soaks up spare height, which pushes the footer to the bottom edge.
    return VStack(HAlign::leading, 0,
        {
            header,
            Rule().padding(Edge::top, ruleAbove).padding(Edge::bottom, ruleBelow),
            list,
            Spacer(0),
            footer,
        })
        .shrinkToFit();
}

} // namespace korvel
