#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class TempUnitCase : quint8 { fahrenheit, celsius };

// The unit of the temperatures on the cards.
class TempUnit : public RawEnum<TempUnit, TempUnitCase>
{
public:
    using enum TempUnitCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 2> rawTexts { "fahrenheit", "celsius" };
};

} // namespace korvel
