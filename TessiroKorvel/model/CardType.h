#pragma once

#include "TessiroKorvel/model/CardFont.h"
#include "platform/RawEnum.h"

namespace korvel {

enum class CardTypeCase : quint8 { classic, rounded, playful, poster, typewriter };

// The pair of faces in which a card's titles and text are set.
class CardType : public RawEnum<CardType, CardTypeCase>
{
public:
    using enum CardTypeCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 5> rawTexts { "classic", "rounded", "playful", "poster",
        "typewriter" };

    CardFont titleFont(double size) const;
    CardFont textFont(double size, CardFont::Weight weight) const;
};

} // namespace korvel
