#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class CardThemeCase : quint8 { paper, night, automatic };

// The card theme before looks; only read to derive the house look.
class CardTheme : public RawEnum<CardTheme, CardThemeCase>
{
public:
    using enum CardThemeCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 3> rawTexts { "paper", "night", "auto" };
};

} // namespace korvel
