/*
 * Answers which data a GlanceFace's widgets need, picks the panel widgets it draws, builds a face
 * from the older card list, and reads, writes and hashes faces. Each shows check looks at the
 * corner, both footers and every slot, so a widget counts wherever it sits. Reading falls back
 * field by field to the default-made face, so a partial record still gives a whole face.
 */
#include "TessiroKorvel/model/GlanceFace.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <algorithm>

namespace korvel {
namespace {

bool contains(const std::vector<CardKind>& cards, CardKind kind)
{
    return std::find(cards.begin(), cards.end(), kind) != cards.end();
}

} // namespace

bool GlanceFace::showsEvents() const
{
    // Five widgets count as event widgets. Because month is one of them, a face showing the month
    // also reports that it shows events.
    const auto isEventWidget = [](Complication c) {
        return c == Complication::comingUp || c == Complication::today || c == Complication::week
            || c == Complication::month || c == Complication::nextEvent;
    };
    return isEventWidget(corner) || isEventWidget(footLeft) || isEventWidget(footRight)
        || std::any_of(slotList.begin(), slotList.end(), isEventWidget);
}

bool GlanceFace::showsTodos() const
{
    const auto isTodoWidget = [](Complication c) { return c == Complication::todo || c == Complication::todoCount; };
    return isTodoWidget(corner) || isTodoWidget(footLeft) || isTodoWidget(footRight)
        || std::any_of(slotList.begin(), slotList.end(), isTodoWidget);
}

bool GlanceFace::showsMonth() const
{
    const Complication month = Complication::month;
    return corner == month || footLeft == month || footRight == month
        || std::find(slotList.begin(), slotList.end(), month) != slotList.end();
}

bool GlanceFace::showsNews() const
{
    const Complication news = Complication::news;
    return corner == news || footLeft == news || footRight == news
        || std::find(slotList.begin(), slotList.end(), news) != slotList.end();
}

std::vector<Complication> GlanceFace::panelSlots() const
{
    std::vector<Complication> kept;
    for (Complication slot : slotList) {
        // The limit is checked before each slot, so once four widgets are kept, every later slot
        // is ignored, even a panel widget not yet taken.
        if (kept.size() == 4)
            break;
        // Non-panel widgets and repeats are skipped, so slots A, A, B, made of panel widgets, keep
        // A, B. The order of first appearance is kept.
        if (slot.isPanel() && std::find(kept.begin(), kept.end(), slot) == kept.end())
            kept.push_back(slot);
    }
    return kept;
}

GlanceFace GlanceFace::fromLegacyCards(const std::vector<CardKind>& cards, bool weatherOnCards)
{
    GlanceFace face;
    face.corner = weatherOnCards ? Complication::weather : Complication::none;
    face.slotList.clear();
    bool weekTaken = false;
    if (contains(cards, CardKind::today) && contains(cards, CardKind::week)) {
        face.slotList.push_back(Complication::comingUp);
        weekTaken = true;
    } else if (contains(cards, CardKind::today)) {
        face.slotList.push_back(Complication::today);
    }
    if (contains(cards, CardKind::todo))
        face.slotList.push_back(Complication::todo);
    if (contains(cards, CardKind::week) && !weekTaken)
        face.slotList.push_back(Complication::week);
    if (contains(cards, CardKind::news))
        face.slotList.push_back(Complication::news);
    // The footer is the standard one whatever cards are passed; only the corner depends on
    // weatherOnCards.
    face.footLeft = Complication::countdown;
    face.footRight = Complication::updated;
    return face;
}

GlanceFace GlanceFace::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // Each field that is missing or unreadable takes the default-made face's value. A record with
    // only a corner comes back with comingUp as its one slot and the standard footer.
    const GlanceFace standard;
    GlanceFace face;
    face.corner = reader.lenient<Complication>("corner", standard.corner);
    face.slotList = reader.lenient<std::vector<Complication>>("slots", standard.slotList);
    face.footLeft = reader.lenient<Complication>("footLeft", standard.footLeft);
    face.footRight = reader.lenient<Complication>("footRight", standard.footRight);
    return face;
}

Json GlanceFace::toJson() const
{
    return JsonWriter()
        .add("corner", corner)
        .add("slots", slotList)
        .add("footLeft", footLeft)
        .add("footRight", footRight)
        .take();
}

size_t qHash(const GlanceFace& value, size_t seed) noexcept
{
    // Fields are fed in the order equality compares them; the slot list feeds its length first, so
    // [a] then b hashes apart from [a, b].
    return (HashFeed(seed) << value.corner << value.slotList << value.footLeft << value.footRight).value();
}

} // namespace korvel
