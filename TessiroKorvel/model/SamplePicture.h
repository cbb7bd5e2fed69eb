#pragma once

#include <QImage>
#include <optional>

namespace korvel {

// A placeholder photo for sample data and empty picture frames: a soft vertical gradient
// with two wave-shaped bands, in one of three palettes chosen by the seed. Landscape is
// 3840 × 2160 pixels, portrait 2160 × 2880; sRGB, opaque. None when the bitmap cannot be made.
std::optional<QImage> drawSamplePicture(int seed, bool portrait);

} // namespace korvel
