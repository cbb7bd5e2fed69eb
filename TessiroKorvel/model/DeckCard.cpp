#include "TessiroKorvel/model/DeckCard.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {
namespace {

GlanceFace faceWith(Complication corner, std::vector<Complication> panel, Complication footLeft, Complication footRight)
{
    GlanceFace face;
    face.corner = corner;
    face.slotList = std::move(panel);
    face.footLeft = footLeft;
    face.footRight = footRight;
    return face;
}

GlanceFace standardFaceWith(std::vector<Complication> panel)
{
    return faceWith(Complication::weather, std::move(panel), Complication::countdown, Complication::updated);
}

} // namespace

WebSlide DeckCard::newWebPage()
{
    WebSlide page;
    page.name = QStringLiteral("Web page");
    return page;
}

DeckCard DeckCard::fromStarter(Starter starter)
{
    DeckCard card;
    card.style = GlanceStyle::photo;
    switch (starter.value()) {
    case Starter::today:
        card.face = standardFaceWith({ Complication::today });
        break;
    case Starter::week:
        card.face = standardFaceWith({ Complication::week });
        break;
    case Starter::month:
        card.style = GlanceStyle::paper;
        card.face = standardFaceWith({ Complication::month });
        break;
    case Starter::todo:
        card.face = standardFaceWith({ Complication::todo });
        break;
    case Starter::weather:
        card.face = standardFaceWith({ Complication::forecast });
        break;
    case Starter::news:
        card.face = standardFaceWith({ Complication::news });
        break;
    case Starter::picture:
        card.style = GlanceStyle::picture;
        card.face = standardFaceWith({});
        break;
    case Starter::everything:
        card.style = GlanceStyle::frosted;
        card.face = standardFaceWith({ Complication::comingUp, Complication::todo });
        break;
    case Starter::web:
        card.style = GlanceStyle::web;
        card.face = faceWith(Complication::none, {}, Complication::none, Complication::none);
        card.web = newWebPage();
        break;
    }
    return card;
}

const std::vector<DeckCard>& DeckCard::defaultDeck()
{
    static const std::vector<DeckCard> deck { fromStarter(Starter::today), fromStarter(Starter::week) };
    return deck;
}

std::optional<CardKind> DeckCard::plainKind() const
{
    if (style != GlanceStyle::paper && style != GlanceStyle::photo && style != GlanceStyle::alongside)
        return std::nullopt;
    const auto panel = face.panelSlots();
    if (panel.size() != 1)
        return std::nullopt;
    switch (panel.front().value()) {
    case Complication::today:
        return CardKind::today;
    case Complication::week:
        return CardKind::week;
    case Complication::month:
        return CardKind::month;
    case Complication::todo:
        return CardKind::todo;
    case Complication::news:
        return CardKind::news;
    case Complication::forecast:
        return CardKind::weather;
    case Complication::comingUp:
    case Complication::countdowns:
    case Complication::weather:
    case Complication::nextEvent:
    case Complication::todoCount:
    case Complication::sun:
    case Complication::countdown:
    case Complication::updated:
    case Complication::none:
        break;
    }
    return std::nullopt;
}

std::vector<DeckCard::OptionToggle> DeckCard::optionToggles() const
{
    std::vector<OptionToggle> rows;
    const auto kind = plainKind();
    if (kind == CardKind::todo) {
        rows.push_back({ QStringLiteral("Names"), &CardSetup::names });
        rows.push_back({ QStringLiteral("Due dates"), &CardSetup::dueDates });
    }
    if (kind == CardKind::weather)
        rows.push_back({ QStringLiteral("Chance of rain"), &CardSetup::rain });
    if (kind == CardKind::news)
        rows.push_back({ QStringLiteral("Source and time"), &CardSetup::sources });
    if (kind == CardKind::month) {
        rows.push_back({ QStringLiteral("Fill the card with the grid and each day's details"), &CardSetup::detailed });
        rows.push_back({ QStringLiteral("Coming up: nights away"), &CardSetup::upcoming });
    }
    if (style == GlanceStyle::picture)
        rows.push_back({ QStringLiteral("Day and date"), &CardSetup::date });
    return rows;
}

QString DeckCard::title() const
{
    if (style == GlanceStyle::picture)
        return QStringLiteral("Picture");
    if (style == GlanceStyle::web)
        return web && !web->name.isEmpty() ? web->name : QStringLiteral("Web page");
    const auto panel = face.panelSlots();
    if (panel.empty())
        return QStringLiteral("Date");
    if (panel.size() == 1)
        return panel.front() == Complication::forecast ? QStringLiteral("Weather") : panel.front().title();
    return panel.front().title() + QStringLiteral(" + ") + QString::number(panel.size() - 1);
}

DeckCard DeckCard::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    DeckCard card;
    card.id = reader.lenient<QUuid>("id", Uuid::random());
    card.style = reader.lenient<GlanceStyle>("style", GlanceStyle::frosted);
    card.face = reader.lenient<GlanceFace>("face", GlanceFace());
    card.look = reader.lenientOptional<CardLook>("look");
    card.options = reader.lenient<CardSetup>("options", CardSetup());
    card.enabled = reader.lenient<bool>("enabled", true);
    card.web = reader.lenientOptional<WebSlide>("web");
    if (card.style == GlanceStyle::web && !card.web)
        card.web = newWebPage();
    return card;
}

Json DeckCard::toJson() const
{
    return JsonWriter()
        .add("id", id)
        .add("style", style)
        .add("face", face)
        .addOptional("look", look)
        .add("options", options)
        .add("enabled", enabled)
        .addOptional("web", web)
        .take();
}

size_t qHash(const DeckCard& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.id << value.style << value.face << value.look << value.options << value.enabled
                           << value.web)
        .value();
}

} // namespace korvel
