#pragma once

#include "TessiroKorvel/model/CardSize.h"
#include "TessiroKorvel/model/CardType.h"
#include "TessiroKorvel/model/Finish.h"
#include "TessiroKorvel/model/Ink.h"
#include "TessiroKorvel/model/Paper.h"
#include "platform/JsonCodec.h"

#include <optional>

namespace korvel {

// The look a card is drawn in.
struct CardLook
{
    Paper paper = Paper::cream;
    std::optional<Paper> evening; // taken instead of `paper` in the evening
    Ink ink = Ink::coral;
    CardType type = CardType::classic;
    CardSize size = CardSize::regular;
    Finish finish = Finish::none;

    bool operator==(const CardLook&) const = default;

    // Lenient: only the object itself must be there; a bad member takes the default look's.
    static CardLook fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const CardLook& value, size_t seed = 0) noexcept;

} // namespace korvel
