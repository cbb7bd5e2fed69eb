#include "TessiroKorvel/cards/CardView.h"

#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/model/DashSnapshot.h"

namespace korvel {

using namespace layout;

namespace {

std::optional<QImage> backgroundFor(const DashSnapshot& snapshot, CardKind kind)
{
    const auto it = snapshot.backgrounds.find(kind);
    if (it == snapshot.backgrounds.end())
        return std::nullopt;
    return it->second;
}

} // namespace

View PlainPicture(const std::optional<QImage>& image)
{
    View picture;
    if (image && !image->isNull())
        picture = FillingPicture(*image);
    return ZStack(Alignment::center(), { Fill(Qt::black), picture }).frame(1920, 1080).clipped(false);
}

std::optional<View> basicCard(CardKind kind, const DashSnapshot& snapshot, const CardLayout& layout)
{
    if (kind == CardKind::today)
        return TodayCard(snapshot, layout);
    if (kind == CardKind::todo)
        return TodoCard(snapshot, layout);
    if (kind == CardKind::week)
        return WeekCard(snapshot, layout);
    if (kind == CardKind::weather)
        return WeatherCard(snapshot, layout);
    if (kind == CardKind::news)
        return NewsCard(snapshot, layout);
    if (kind == CardKind::photo)
        return PhotoCard(snapshot, layout);
    // The month card's body has a view of its own, not drawn here.
    return std::nullopt;
}

std::optional<View> CardView(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    if (kind.isGlance()) {
        const std::vector<CardKind>& glances = CardKind::glanceKinds();
        const size_t i = size_t(std::find(glances.begin(), glances.end(), kind) - glances.begin());
        const std::vector<DeckCard>& deck = snapshot.settings.deck;
        const DeckCard* card = i < deck.size() ? &deck[i] : nullptr;
        if (card && card->style == GlanceStyle::web)
            return PlainPicture(backgroundFor(snapshot, kind));
        if (card) {
            if (const std::optional<CardKind> plain = card->plainKind())
                return CardView(*plain, snapshot.adaptedForDeckCard(*plain, kind, *card), calendar);
            if (card->style == GlanceStyle::picture)
                return CardView(CardKind::photo, snapshot.adaptedForDeckCard(CardKind::photo, kind, *card), calendar);
        }
        return std::nullopt; // the all-in-one card draws itself
    }
    if (kind.isPicture() || kind.isWeb())
        return PlainPicture(backgroundFor(snapshot, kind));

    // A basic kind; the month card's body is not drawn here.
    if (kind == CardKind::month)
        return std::nullopt;
    const CardLook look = snapshot.lookForCard(kind, calendar);
    const CardContent content
        = [kind, snapshot](const CardLayout& layout) { return basicCard(kind, snapshot, layout).value_or(Empty()); };
    if (look.finish == Finish::mat) {
        return Matted(look.paper.isDark(), [kind, snapshot, content, calendar](double height) {
            return CardFrame(kind, snapshot, height, content, calendar);
        });
    }
    return CardFrame(kind, snapshot, 1080, content, calendar);
}

} // namespace korvel
