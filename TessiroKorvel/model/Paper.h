#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class PaperCase : quint8 { cream, linen, blush, sage, sky, night, plum };

// A card's paper: its background and the colours that go with it.
class Paper : public RawEnum<Paper, PaperCase>
{
public:
    using enum PaperCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 7> rawTexts { "cream", "linen", "blush", "sage", "sky", "night",
        "plum" };

    bool isDark() const { return value() == night || value() == plum; }
};

} // namespace korvel
