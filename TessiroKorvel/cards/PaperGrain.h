#pragma once

#include "TessiroKorvel/cards/layout/View.h"

#include <QRectF>
#include <cstdint>
#include <vector>

namespace korvel {

struct GrainDot
{
    QRectF rect; // the dot is the ellipse inscribed in it
    bool white = false;
};

// w × h / 190 dots, none for a size that is empty or not finite.
std::int64_t grainDotCount(QSizeF size);
// The speckle of one seed on one size: the same dots on every redraw.
std::vector<GrainDot> grainDots(QSizeF size, std::int64_t seed);

// A transparent speckle of white and black dots over the paper, fainter whites on dark papers.
layout::View PaperGrain(bool dark, std::int64_t seed);

} // namespace korvel
