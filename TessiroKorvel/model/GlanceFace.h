#pragma once

#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/Complication.h"
#include "platform/JsonCodec.h"

#include <vector>

namespace korvel {

// The widgets of an all-in-one card: its corner, its panel slots and its footer.
// A default-made face is the standard face.
struct GlanceFace
{
    Complication corner = Complication::weather;
    // The panel slots, JSON key "slots" (a Qt keyword); may be empty or repeat a widget.
    std::vector<Complication> slotList { Complication::comingUp };
    Complication footLeft = Complication::countdown;
    Complication footRight = Complication::updated;

    bool showsEvents() const;
    bool showsTodos() const;
    bool showsMonth() const;
    bool showsNews() const;
    // The panel widgets the card draws: each panel widget once, at most four.
    std::vector<Complication> panelSlots() const;

    // The face that stands for the card list of the layout before decks.
    static GlanceFace fromLegacyCards(const std::vector<CardKind>& cards, bool weatherOnCards);

    bool operator==(const GlanceFace&) const = default;

    // Lenient: only the object itself must be there.
    static GlanceFace fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const GlanceFace& value, size_t seed = 0) noexcept;

} // namespace korvel
