/*
 * Names the four places pictures can come from. rawTexts gives one stored text per case, listed in
 * the same order as the cases.
 */
#pragma once

#include "platform/RawEnum.h"

namespace korvel {

enum class ImageSourceKindCase : quint8 { none, folder, photosAlbum, immich };

// Where pictures come from.
class ImageSourceKind : public RawEnum<ImageSourceKind, ImageSourceKindCase>
{
public:
    using enum ImageSourceKindCase;
    using RawEnum::RawEnum;

    static constexpr std::array<std::string_view, 4> rawTexts { "none", "folder", "photosAlbum", "immich" };
};

} // namespace korvel
