#pragma once

#include "TessiroKorvel/cards/layout/View.h"

#include <QImage>

namespace korvel::layout {

enum class Interpolation {
    high, // area-averaged when shrinking, smooth when growing
    none, // nearest neighbour
};

// A bitmap, one point per pixel. Resizable, it takes the size it is offered; combine
// with scaledToFill() / scaledToFit(), a frame and clipped() to crop or letterbox.
class Image : public View
{
public:
    explicit Image(const QImage& image);

    Image resizable() const;
    Image interpolation(Interpolation quality) const;

private:
    Image(const QImage& image, bool resizable, Interpolation quality);

    QImage m_image;
    bool m_resizable = false;
    Interpolation m_quality = Interpolation::high;
};

} // namespace korvel::layout
