/*
 * Turns a card kind and a dashboard snapshot into a drawable scene. `cardScene` builds a plain
 * picture, a basic card body in its frame (matted or not), or a glance card, and pairs it with a
 * light or dark scheme taken from the card's look. A glance kind is first matched to the deck
 * setting at its position, and that setting can send it to another kind by recursing with an
 * adapted snapshot. `basicCard` maps seven basic kinds to their bodies, and `CardView` keeps only
 * the view.
 */
#include "TessiroKorvel/cards/CardView.h"

#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardContext.h"
#include "TessiroKorvel/cards/GlanceCard.h"
#include "TessiroKorvel/model/DashSnapshot.h"

namespace korvel {

using namespace layout;

namespace {

// Copies the stored image out of the map; a kind with no entry gives nullopt, which PlainPicture
// draws as plain black.
std::optional<QImage> backgroundFor(const DashSnapshot& snapshot, CardKind kind)
{
    const auto it = snapshot.backgrounds.find(kind);
    if (it == snapshot.backgrounds.end())
        return std::nullopt;
    return it->second;
}

ColorScheme schemeOf(const CardLook& look)
{
    // Dark papers give the dark scheme; every other paper draws light.
    return look.paper.isDark() ? ColorScheme::dark : ColorScheme::light;
}

} // namespace

View PlainPicture(const std::optional<QImage>& image)
{
    View picture;
    // A null image counts as absent, leaving an empty view over the black fill.
    if (image && !image->isNull())
        picture = FillingPicture(*image);
    return ZStack(Alignment::center(), { Fill(Qt::black), picture }).frame(1920, 1080).clipped(false);
}

std::optional<View> basicCard(const CardContext& card)
{
    const CardKind kind = card.kind;
    if (kind == CardKind::today)
        return TodayCard(card);
    if (kind == CardKind::todo)
        return TodoCard(card);
    if (kind == CardKind::week)
        return WeekCard(card);
    if (kind == CardKind::weather)
        return WeatherCard(card);
    if (kind == CardKind::news)
        return NewsCard(card);
    if (kind == CardKind::photo)
        return PhotoCard(card);
    if (kind == CardKind::month)
        return MonthCard(card);
    // Kinds other than these seven give nullopt, which the content closure in cardScene turns into
    // an Empty view.
    return std::nullopt;
}

std::optional<CardScene> cardScene(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    if (kind.isGlance()) {
        const std::vector<CardKind>& glances = CardKind::glanceKinds();
        // A glance kind's index in glanceKinds is also its deck position; if find misses, i equals
        // the list size and the deck lookup below gives null.
        const size_t i = size_t(std::find(glances.begin(), glances.end(), kind) - glances.begin());
        const std::vector<DeckCard>& deck = snapshot.settings.deck;
        const DeckCard* card = i < deck.size() ? &deck[i] : nullptr;
        // A web-style deck card skips the panel and shows the stored background as a plain
        // picture.
        if (card && card->style == GlanceStyle::web)
            return CardScene { PlainPicture(backgroundFor(snapshot, kind)),
                schemeOf(snapshot.lookForCard(kind, calendar)) };
        if (card) {
            // A deck card with a plain kind is drawn as that kind by recursing on a snapshot
            // adapted for it; picture style likewise becomes the photo card.
            if (const std::optional<CardKind> plain = card->plainKind())
                return cardScene(*plain, snapshot.adaptedForDeckCard(*plain, kind, *card), calendar);
            if (card->style == GlanceStyle::picture)
                return cardScene(CardKind::photo, snapshot.adaptedForDeckCard(CardKind::photo, kind, *card), calendar);
        }
        // Otherwise the glance card is built with any collage pictures stored for the kind, and
        // the snapshot is copied into a shared pointer that the card keeps.
        std::vector<QImage> pictures;
        if (const auto it = snapshot.collages.find(kind); it != snapshot.collages.end())
            pictures = it->second;
        return CardScene { GlanceCard(std::make_shared<const DashSnapshot>(snapshot), int(i),
                               backgroundFor(snapshot, kind), std::move(pictures), calendar),
            schemeOf(snapshot.lookForCard(kind, calendar)) };
    }
    const CardLook look = snapshot.lookForCard(kind, calendar);
    // Picture and web kinds show only their background.
    if (kind.isPicture() || kind.isWeb())
        return CardScene { PlainPicture(backgroundFor(snapshot, kind)), schemeOf(look) };

    const auto data = std::make_shared<const DashSnapshot>(snapshot);
    // The closure lets CardFrame build the body later from its own context; a kind with no body is
    // drawn as Empty.
    const CardContent content = [](const CardContext& card) { return basicCard(card).value_or(Empty()); };
    // The mat finish defers the frame to a closure that Matted calls with a height; the closure
    // captures copies of kind, data, look, calendar and content, so it does not depend on this
    // call's locals.
    if (look.finish == Finish::mat) {
        return CardScene { Matted(look.paper.isDark(),
                               [kind, data, look, calendar, content](
                                   double height) { return CardFrame(kind, data, look, calendar, height, content); }),
            schemeOf(look) };
    }
    // Without a mat the frame takes the full card height of 1080.
    return CardScene { CardFrame(kind, data, look, calendar, 1080, content), schemeOf(look) };
}

std::optional<View> CardView(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    std::optional<CardScene> scene = cardScene(kind, snapshot, calendar);
    if (!scene)
        return std::nullopt;
    // Moves the view out of the local scene, which is then discarded.
    return std::move(scene->view);
}

} // namespace korvel
