/*
 * Chooses how up to six pictures tile an area. For each count k from the most pictures down to
 * one, every order of the first k pictures and every split into at most three rows is scored, and
 * the lowest score wins. Each row is first sized so its pictures span the width at one shared
 * height. A single factor u then scales all rows to fill the height. The score adds how far u is
 * from 1, how far k is from five, a tile narrower than a fifth of the width and a row taller than
 * 72% of the height; the winner is then rounded into tiles.
 */
#include "TessiroKorvel/cards/Mosaic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>

namespace korvel::Mosaic {

namespace {

// Six pictures allow 720 orders, each tried with all 16 splits into at most three rows, so 11520
// candidates at k = 6.
constexpr int mostPictures = 6;
constexpr int mostRows = 3;
// Fit dominates: u = 2 costs 3 × ln 2 ≈ 2.08, while each picture away from five costs only 0.12.
constexpr double fitWeight = 3.0;
constexpr int preferredCount = 5;
constexpr double countWeight = 0.12;
constexpr double narrowShare = 0.2;
constexpr double narrowPenalty = 1.0;
constexpr double tallShare = 0.72;
constexpr double tallPenalty = 0.4;
// A later candidate must beat the best by more than this, so among ties the first found is kept:
// the largest count, then the earliest order and split.
constexpr double margin = 1e-9;

// Infinite, NaN, zero and negative ratios all become 1.5, the same default aspectOf gives.
double sane(double aspect)
{
    // A zero-sized picture would give scores and tiles that are not numbers.
    return std::isfinite(aspect) && aspect > 0 ? aspect : 1.5;
}

// Every split of `k` pictures into at most `rows` rows, in lexicographic order of lengths.
void splits(int k, int rows, std::vector<int>& current, std::vector<std::vector<int>>& out)
{
    // Example: k = 3, rows = 3 yields [1,1,1], [1,2], [2,1], [3] in that order.
    if (k == 0) {
        out.push_back(current);
        return;
    }
    // Pictures remain but no row is left, so this prefix yields no split.
    if (rows == 0)
        return;
    for (int first = 1; first <= k; ++first) {
        current.push_back(first);
        splits(k - first, rows - 1, current, out);
        current.pop_back();
    }
}

// order holds picture indices in reading order, split the row lengths, u the factor scaling every
// row's height.
struct Candidate
{
    std::vector<int> order;
    std::vector<int> split;
    double u = 1;
};

double roundHalfAway(double value)
{
    return std::round(value); // std::round rounds halves away from zero
}

} // namespace

// A zero or negative width also ends at 1.5, since the ratio is not positive and sane replaces it.
double aspectOf(int pixelWidth, int pixelHeight)
{
    if (pixelHeight <= 0)
        return 1.5;
    return sane(double(pixelWidth) / double(pixelHeight));
}

std::vector<Tile> layout(const std::vector<double>& given, double width, double height, double gap)
{
    // Written as !(x > 0) so that NaN sizes are rejected too.
    if (given.empty() || !(width > 0) || !(height > 0))
        return {};
    std::vector<double> aspects;
    for (double a : given)
        aspects.push_back(sane(a));
    // Pictures beyond the sixth are never placed. Smaller counts only ever use the first k
    // pictures.
    const int kmax = std::min<int>(int(aspects.size()), mostPictures);

    std::optional<Candidate> best;
    double bestScore = 0;
    // Scratch reused by every split; only the first `rows` entries are read for a split.
    std::array<double, mostRows> rowHeights {};
    for (int k = kmax; k >= 1; --k) {
        std::vector<std::vector<int>> rowSplits;
        std::vector<int> current;
        splits(k, mostRows, current, rowSplits);
        std::vector<int> order(static_cast<size_t>(k));
        std::iota(order.begin(), order.end(), 0);
        // std::next_permutation walks the same lexicographic order as the recursive one.
        do {
            for (const std::vector<int>& split : rowSplits) {
                const int rows = int(split.size());
                size_t at = 0;
                double sumHeights = 0;
                double narrowest = std::numeric_limits<double>::infinity();
                for (int r = 0; r < rows; ++r) {
                    const int m = split[size_t(r)];
                    double sum = 0;
                    for (int j = 0; j < m; ++j)
                        sum += aspects[size_t(order[at + size_t(j)])];
                    // Height at which the row's tiles plus their gaps span the width exactly.
                    // Example: width 1000, gap 10, aspects 1.5 and 1.0 give h = 990 / 2.5 = 396.
                    const double h = (width - (m - 1) * gap) / sum;
                    for (int j = 0; j < m; ++j)
                        narrowest = std::min(narrowest, aspects[size_t(order[at + size_t(j)])] * h);
                    rowHeights[size_t(r)] = h;
                    sumHeights += h;
                    at += size_t(m);
                }
                // u > 1 means rows are stretched taller than their aspects allow, u < 1 squashed.
                // Continuing the example as one row in height 600: u = 600 / 396 ≈ 1.515.
                const double u = (height - (rows - 1) * gap) / sumHeights;
                // |ln u| counts stretching and squashing by the same factor alike. The example
                // scores 3 × 0.415 ≈ 1.25, plus 0.12 × 3 = 0.36 for two pictures instead of five.
                double score = fitWeight * std::abs(std::log(u)) + countWeight * std::abs(k - preferredCount);
                // Narrowness is judged on widths before u, which never changes widths.
                if (narrowShare * width > narrowest)
                    score += narrowPenalty;
                if (rows >= 2) {
                    const double tallest = *std::max_element(rowHeights.begin(), rowHeights.begin() + rows);
                    // Unlike narrowness, tallness is judged after scaling by u.
                    if (tallest * u > tallShare * height)
                        score += tallPenalty;
                }
                if (!best || score < bestScore - margin) {
                    best = Candidate { order, split, u };
                    bestScore = score;
                }
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }

    std::vector<Tile> tiles;
    double y = 0;
    size_t at = 0;
    // best is set by now, since the input is not empty and k = 1 always has the split [1].
    for (size_t r = 0; r < best->split.size(); ++r) {
        const int m = best->split[r];
        double sum = 0;
        for (int j = 0; j < m; ++j)
            sum += aspects[size_t(best->order[at + size_t(j)])];
        // Recomputes the winning row's unscaled height exactly as the search did.
        const double h = (width - (m - 1) * gap) / sum;
        // The last row and the last tile of a row take what remains, so rounding never
        // opens or closes a gap at the edges.
        const bool lastRow = r + 1 == best->split.size();
        // Earlier rows get the rounded scaled height. The last row takes the height left after
        // them and their gaps.
        const double rowHeight = lastRow ? height - y : roundHalfAway(best->u * h);
        double x = 0;
        for (int j = 0; j < m; ++j) {
            const int index = best->order[at + size_t(j)];
            // Widths use the unscaled h, because rows already span the width. u only changes
            // heights, and that stretch is what the fit score measures.
            const double tileWidth = j + 1 == m ? width - x : roundHalfAway(aspects[size_t(index)] * h);
            tiles.push_back({ index, QRectF(x, y, tileWidth, rowHeight) });
            x += tileWidth + gap;
        }
        y += rowHeight + gap;
        at += size_t(m);
    }
    return tiles;
}

} // namespace korvel::Mosaic
