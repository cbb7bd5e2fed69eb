#pragma once

#include <QRectF>
#include <vector>

namespace korvel {

// How up to six pictures share one area: justified rows that fill its width and height
// with the least distortion, found by trying every count, order and split into up to three
// rows. Pure arithmetic on aspect ratios; the caller crops each picture into its tile.
namespace Mosaic {

struct Tile
{
    int index = 0; // the picture's position in the list given
    QRectF rect; // in the area's own coordinates

    bool operator==(const Tile&) const = default;
};

// Tiles in reading order; none without pictures or without room. Aspect ratios that are
// not finite and positive (a picture with no width or height) count as 1.5.
std::vector<Tile> layout(const std::vector<double>& aspects, double width, double height, double gap);

// A picture's width ÷ height, 1.5 for one with no size.
double aspectOf(int pixelWidth, int pixelHeight);

} // namespace Mosaic
} // namespace korvel
