#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class ImagePlacementCase : quint8 { plain, behind, alongside };

// Where a picture goes on the basic cards of the older setup.
class ImagePlacement : public RawEnum<ImagePlacement, ImagePlacementCase>
{
public:
    using enum ImagePlacementCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 3> rawTexts { "plain", "behind", "alongside" };
};

} // namespace korvel
