#pragma once

#include "platform/RawEnum.h"

#include <vector>

namespace korvel {

enum class GlanceStyleCase : quint8 { paper, photo, full, alongside, frosted, grid, wall, picture, web };

// How one deck card is drawn.
class GlanceStyle : public RawEnum<GlanceStyle, GlanceStyleCase>
{
public:
    using enum GlanceStyleCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 9> rawTexts { "paper", "photo", "full", "alongside", "frosted",
        "grid", "wall", "picture", "web" };

    // Every style but `web`, in order: what the deck editor offers for a card.
    static const std::vector<GlanceStyle>& nonWebStyles();
};

} // namespace korvel
