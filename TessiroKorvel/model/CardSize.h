#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class CardSizeCase : quint8 { cozy, regular, big };

// How large a card's content is set.
class CardSize : public RawEnum<CardSize, CardSizeCase>
{
public:
    using enum CardSizeCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 3> rawTexts { "cozy", "regular", "big" };
};

} // namespace korvel
