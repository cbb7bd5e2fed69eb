#pragma once

// The sample card the layout tests and benchmarks draw.

#include "TessiroKorvel/cards/layout/View.h"

#include <QImage>

namespace korvel::testing {

// A photo-like picture: a diagonal gradient with a pale sun; `textured` scatters 4,000
// coloured blobs under the sun, so neither scaling nor JPEG sees a flat picture.
QImage samplePhoto(int width, int height, bool textured = false);

struct SampleCardOptions
{
    QImage photo;
    int rows = 4; // event rows, 1 to 6
    bool grain = false; // the paper grain over the photo
};

// A card in the manner of the Today card over a photo, 1920 × 1080 points: a heading,
// event rows with dots and shadows (tagged "line"), a more line, weather symbols
// (tagged "badge"), and a footer pushed to the bottom (tagged "footer").
layout::View sampleCard(const SampleCardOptions& options);

} // namespace korvel::testing
