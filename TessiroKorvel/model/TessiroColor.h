#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class TessiroColorCase : quint8 { teal, coral, pink, yellow, plum, blue, mint, gray };

// The program's named colours; their light and dark values belong to the card drawing.
class TessiroColor : public RawEnum<TessiroColor, TessiroColorCase>
{
public:
    using enum TessiroColorCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 8> rawTexts { "teal", "coral", "pink", "yellow", "plum", "blue",
        "mint", "gray" };
};

} // namespace korvel
