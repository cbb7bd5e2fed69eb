#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class SlideshowChoiceCase : quint8 { automatic, three, fifteen, hour, off };

// The interval of the Frame slideshow, stored as minutes where it has some.
class SlideshowChoice : public RawEnum<SlideshowChoice, SlideshowChoiceCase>
{
public:
    using enum SlideshowChoiceCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 5> rawTexts { "auto", "3", "15", "60", "off" };
};

} // namespace korvel
