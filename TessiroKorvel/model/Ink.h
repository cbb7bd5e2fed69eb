#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class InkCase : quint8 { coral, teal, marigold, cobalt, berry, leaf };

// A card's ink: the colour of its accents.
class Ink : public RawEnum<Ink, InkCase>
{
public:
    using enum InkCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 6> rawTexts { "coral", "teal", "marigold", "cobalt", "berry",
        "leaf" };
};

} // namespace korvel
