#pragma once

#include <QImage>

namespace korvel::layout {

enum class BlurEdges {
    transparent, // outside the image counts as clear: content fades out at the edges
    clamp, // outside the image repeats its edge pixels: the result stays opaque
};

// Gaussian blur with standard deviation `sigma` pixels, in place, approximated by
// three box passes. Works on Format_Alpha8 and Format_ARGB32_Premultiplied images
// (others are converted to the latter).
void gaussianBlur(QImage& image, double sigma, BlurEdges edges);

// The same blur computed at a fraction of the resolution when sigma is large, which
// keeps a card-sized frosted blur cheap; the result is smaller by the returned factor.
QImage gaussianBlurReduced(const QImage& image, double sigma, BlurEdges edges, int* factor);

// A picture blurred by `sigma` pixels and drawn back at full size with opaque edges.
QImage opaqueBlur(const QImage& picture, double sigma);

} // namespace korvel::layout
