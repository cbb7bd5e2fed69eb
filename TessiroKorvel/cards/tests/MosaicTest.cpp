/*
 * Tests Mosaic::layout, which splits a width × height area into rows of tiles from a list of
 * picture aspect ratios. It also tests Mosaic::aspectOf, which turns a pixel size into a ratio.
 * One table pins exact tiles for known inputs. Another checks the empty results when there are no
 * pictures or no usable area. A third checks, for mixed inputs, that tiles cover the area with
 * exact gaps and show a leading run of pictures.
 */
#include "TessiroKorvel/cards/Mosaic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace korvel;

namespace {

using Tiles = std::vector<Mosaic::Tile>;

// A tile pairs a picture's index in the input with its rectangle. Tiles are compared with
// EXPECT_EQ, so expected coordinates must be exact.
Mosaic::Tile tile(int index, double x, double y, double w, double h)
{
    return { index, QRectF(x, y, w, h) };
}

} // namespace

// The grid card's picture area: 1028 × 1008 with 16-point gaps.
TEST(MosaicTest, ChoosesTheLeastDistortedRows)
{
    struct Row
    {
        const char* name;
        std::vector<double> aspects;
        Tiles tiles;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Two landscapes split the height as (1008 − 16) / 2 = 496 each, the second starting at 512.
    // Five landscapes show three: one 665 high over two of 327, since 665 + 16 + 327 = 1008, each
    // bottom tile (1028 − 16) / 2 = 506 wide. Seven show six in rows of 325, 325 and 326, where
    // the last row takes the rounding remainder. Pictures may be regrouped, as portraits 0 and 3
    // pair on top.
    const Row rows[] = {
        { "one picture fills the area", { 1.5 }, { tile(0, 0, 0, 1028, 1008) } },
        { "one portrait too", { 0.5 }, { tile(0, 0, 0, 1028, 1008) } },
        { "two landscapes in two rows", { 1.5, 1.5 }, { tile(0, 0, 0, 1028, 496), tile(1, 0, 512, 1028, 496) } },
        { "five landscapes show three", { 1.5, 1.5, 1.5, 1.5, 1.5 },
            { tile(0, 0, 0, 1028, 665), tile(1, 0, 681, 506, 327), tile(2, 522, 681, 506, 327) } },
        { "seven landscapes show six", { 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5 },
            { tile(0, 0, 0, 506, 325), tile(1, 522, 0, 506, 325), tile(2, 0, 341, 506, 325),
                tile(3, 522, 341, 506, 325), tile(4, 0, 682, 506, 326), tile(5, 522, 682, 506, 326) } },
        { "portraits paired on top", { 0.75, 1.5, 1.5, 0.75, 1.5 },
            { tile(0, 0, 0, 506, 661), tile(3, 522, 0, 506, 661), tile(1, 0, 677, 506, 331),
                tile(2, 522, 677, 506, 331) } },
        { "a mix", { 1.78, 0.56, 1.33 },
            { tile(0, 0, 0, 1028, 515), tile(1, 0, 531, 300, 477), tile(2, 316, 531, 712, 477) } },
        // A picture with no width or height reads as 1.5, not as a ratio of 0 or NaN.
        { "sizeless pictures", { 0, nan }, { tile(0, 0, 0, 1028, 496), tile(1, 0, 512, 1028, 496) } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Mosaic::layout(row.aspects, 1028, 1008, 16), row.tiles);
    }
}

TEST(MosaicTest, NothingWithoutPicturesOrRoom)
{
    // Empty input, zero width, negative height and NaN width all give no tiles.
    EXPECT_TRUE(Mosaic::layout({}, 1028, 1008, 16).empty());
    EXPECT_TRUE(Mosaic::layout({ 1.5 }, 0, 1008, 16).empty());
    EXPECT_TRUE(Mosaic::layout({ 1.5 }, 1028, -1, 16).empty());
    EXPECT_TRUE(Mosaic::layout({ 1.5 }, std::nan(""), 1008, 16).empty());
    // A zero width or height gives the default 1.5. Otherwise the ratio is width over height: 300
    // × 200 gives 1.5 and 100 × 200 gives 0.5.
    EXPECT_EQ(Mosaic::aspectOf(0, 0), 1.5);
    EXPECT_EQ(Mosaic::aspectOf(0, 100), 1.5);
    EXPECT_EQ(Mosaic::aspectOf(300, 200), 1.5);
    EXPECT_EQ(Mosaic::aspectOf(100, 200), 0.5);
}

// Whatever the pictures, the tiles cover the area exactly: rows span the width, the last
// row ends at the bottom, gaps are exact, and the pictures shown are a leading run.
TEST(MosaicTest, TilesCoverTheAreaExactly)
{
    const std::vector<std::vector<double>> cases {
        { 1.0, 2.0, 0.6, 1.33, 1.78, 0.8 },
        { 0.56, 0.56, 0.56 },
        { 3.2, 0.4 },
        { 1.1, 1.2, 1.3, 1.4 },
    };
    for (const std::vector<double>& aspects : cases) {
        const Tiles tiles = Mosaic::layout(aspects, 1028, 1008, 16);
        ASSERT_FALSE(tiles.empty());
        // Marks which inputs got a tile, to check below that the shown pictures form a leading
        // run.
        std::vector<bool> shown(aspects.size());
        double area = 0;
        for (const Mosaic::Tile& t : tiles) {
            shown[size_t(t.index)] = true;
            area += t.rect.width() * t.rect.height();
            EXPECT_GT(t.rect.width(), 0);
            EXPECT_GT(t.rect.height(), 0);
            EXPECT_LE(t.rect.right(), 1028 + 1e-9);
            EXPECT_LE(t.rect.bottom(), 1008 + 1e-9);
        }
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_FALSE(shown[i] && !shown[i - 1]) << "picture " << i << " shown without " << i - 1;
        // The last tile's bottom-right corner must be the area's corner, so the last row ends
        // exactly at the bottom.
        EXPECT_EQ(tiles.back().rect.bottomRight(), QPointF(1028, 1008));
        // The area left over is the gaps: 16 points between rows and between tiles in a row.
        double gaps = 0;
        // Tiles sharing a top are in one row, and the gap between them adds 16 × the row's height.
        // A change of top starts a new row, so the previous tile must end at the right edge, and
        // the gap adds 16 × 1028.
        for (size_t i = 0; i + 1 < tiles.size(); ++i) {
            const QRectF a = tiles[i].rect;
            const QRectF b = tiles[i + 1].rect;
            if (a.top() == b.top()) {
                EXPECT_DOUBLE_EQ(b.left() - a.right(), 16);
                gaps += 16 * a.height();
            } else {
                EXPECT_DOUBLE_EQ(a.right(), 1028);
                EXPECT_DOUBLE_EQ(b.top() - a.bottom(), 16);
                gaps += 16 * 1028;
            }
        }
        // Tile areas plus gap areas must equal 1028 × 1008. This shows nothing overlaps and
        // nothing is left uncovered.
        EXPECT_NEAR(area + gaps, 1028.0 * 1008, 1e-6);
    }
}
