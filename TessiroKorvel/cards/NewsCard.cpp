/*
 * Builds the news card and the helpers behind it. The header names up to three feeds met in the
 * headlines. Below it come as many headlines as an estimated height budget allows, each with its
 * title and, when the setup shows sources, its feed and age. visibleHeadlines decides what shows,
 * while NewsCard only lays it out or picks the empty message.
 */
#include "TessiroKorvel/cards/NewsCard.h"

#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace korvel {

using namespace layout;

namespace {

// Counts user-perceived characters, so an emoji or a letter with combining marks counts once
// toward the long-title threshold. An empty title has no boundary past its start and counts 0.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

// Without a link, the source is joined to the title with '|', so equal titles from different feeds
// stay distinct.
QString headlineID(const Headline& headline)
{
    if (headline.link)
        return *headline.link;
    return headline.source + QLatin1Char('|') + headline.title;
}

std::optional<QString> headlineAgeText(const Headline& headline, Moment now, const LocalCalendar& calendar)
{
    if (!headline.published)
        return std::nullopt;
    // Whole minutes elapsed, truncated: 119 seconds gives 1.
    const double minutes = std::trunc(now.secondsSince(*headline.published) / 60);
    if (!(minutes >= 1)) // also a date in the future, or one that is not a number
        return QStringLiteral("just now");
    // 1–59 minutes give minutes. 60–1439 give whole hours by integer division, so 119 minutes
    // reads "1 h ago".
    if (minutes <= 59)
        return QStringLiteral("%1 min ago").arg(qint64(minutes));
    if (minutes <= 1439)
        return QStringLiteral("%1 h ago").arg(qint64(minutes) / 60);
    // A day or more shows only month and day.
    return calendar.format(*headline.published, QStringLiteral("MMMd"));
}

std::vector<Headline> visibleHeadlines(const DashSnapshot& snapshot, bool compact)
{
    // A news count of zero or less still allows one headline.
    const size_t limit = size_t(std::max(snapshot.settings.newsCount, 1));
    // Estimate units: a short title costs 108, a long one 170, and each after the first adds 26.
    // Example, not compact: 170, then 134 three times, leaves 28, so a fifth short title does not
    // fit.
    double budget = compact ? 560 : 600;
    const int longTitle = compact ? 40 : 60;
    std::vector<Headline> out;
    for (size_t i = 0; i < snapshot.headlines.size() && i < limit; ++i) {
        const Headline& headline = snapshot.headlines[i];
        double estimate = graphemeCount(headline.title) > longTitle ? 170 : 108;
        if (!out.empty())
            estimate += 26;
        // The first headline that does not fit ends the list, even if a later one would.
        if (estimate > budget)
            break;
        out.push_back(headline);
        budget -= estimate;
    }
    return out;
}

View NewsCard(const CardContext& card)
{
    const DashSnapshot& snapshot = card.snapshot();
    const double s = card.s;
    const CardPalette& p = card.p;
    const CardSetup setup = card.setup();

    // Feeds in first-met order without duplicates; the header keeps the first three, dot
    // separated.
    QStringList sources;
    for (const Headline& headline : snapshot.headlines)
        if (!sources.contains(headline.source))
            sources << headline.source;
    const QString sourcesLine
        = sources.isEmpty() ? QStringLiteral("Headlines") : sources.mid(0, 3).join(QStringLiteral(" \u00B7 "));

    const View header
        = cardHeader(card.shadowed(VStack(HAlign::leading, 4,
                         {
                             Text(QStringLiteral("News")).font(card.title(120)).foreground(p.ink).lineLimit(1),
                             Text(sourcesLine)
                                 .font(card.text(48, Weight::regular))
                                 .foreground(p.secondary)
                                 .lineLimit(1)
                                 .tag("news.sources"),
                         })),
            cardBadge(card, 10 * s));

    const std::vector<Headline> visible = visibleHeadlines(snapshot, card.layout.compact);
    View list;
    if (visible.empty()) {
        // With feeds chosen or headlines present the card reports none for now; with neither it
        // asks the user to pick feeds.
        const QString message = !snapshot.settings.newsFeeds.empty() || !snapshot.headlines.empty()
            ? QStringLiteral("No headlines right now.")
            : QStringLiteral("Pick news feeds in Tessiro Korvel's settings.");
        list = cardMessage(card, message, 60, "news.empty");
    } else {
        std::vector<View> rows;
        for (const Headline& headline : visible) {
            View meta;
            // The feed and age line appears only when the setup shows sources. A headline with no
            // date shows the feed alone.
            if (setup.sources) {
                QString text = headline.source;
                if (const auto age = headlineAgeText(headline, snapshot.now, card.calendar))
                    text += QStringLiteral("  \u00B7  ") + *age;
                meta = Text(text)
                           .font(card.text(34, Weight::regular))
                           .foreground(p.secondary)
                           .lineLimit(1)
                           .tag("news.meta");
            }
            // Titles may wrap to two lines, unlike the one-line meta.
            rows.push_back(card.shadowed(VStack(HAlign::leading, 6 * s,
                                             {
                                                 Text(headline.title)
                                                     .font(card.text(52, Weight::medium))
                                                     .foreground(p.ink)
                                                     .lineLimit(2)
                                                     .fixedSize(false, true)
                                                     .tag("news.title"),
                                                 meta,
                                             }))
                               .tag("news.row"));
        }
        // Rows are spaced by 26 × s, the same 26 the budget adds per extra headline.
        list = VStack(HAlign::leading, 26 * s, std::move(rows));
    }

    return cardColumn(header, 40 * s, 40 * s, list, cardFooter(card)).padding(cardMargins(card.layout));
}

} // namespace korvel
