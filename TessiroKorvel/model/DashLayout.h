#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class DashLayoutCase : quint8 { separate, allInOne, pictures };

// How the dashboard was arranged before decks.
class DashLayout : public RawEnum<DashLayout, DashLayoutCase>
{
public:
    using enum DashLayoutCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 3> rawTexts { "separate", "allInOne", "pictures" };
};

} // namespace korvel
