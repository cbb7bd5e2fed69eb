/*
 * Blurs images with three box passes that together approximate a Gaussian. gaussianBlur first
 * brings the image to Alpha8 or premultiplied ARGB32. For each box radius it runs a horizontal
 * pass into a scratch image and a vertical pass back, both as running sums divided in 16-bit fixed
 * point. gaussianBlurReduced shrinks the image by block averaging when sigma is large, then blurs
 * at the smaller sigma. opaqueBlur scales such a result back to the picture's size.
 */
#include "TessiroKorvel/cards/layout/Blur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace korvel::layout {

namespace {

// Widths of three box filters whose sequence approximates a Gaussian of `sigma`.
std::vector<int> boxRadii(double sigma)
{
    const int passes = 3;
    // A box of odd width w adds variance (w² − 1) / 12, so the ideal common width for three boxes
    // is the square root of 12σ² / 3 + 1.
    const double wIdeal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int wl = int(std::floor(wIdeal));
    // wl is made odd so the box has a centre, and wu is the next odd width. m then counts the
    // passes that use wl, so the summed variance lands nearest σ².
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal
        = (12.0 * sigma * sigma - passes * wl * wl - 4.0 * passes * wl - 3.0 * passes) / (-4.0 * wl - 4.0);
    // For σ = 2, wIdeal is √17 ≈ 4.12, wl becomes 3 and wu 5. mIdeal is 1.5 and rounds to 2, so
    // the radii are 1, 1 and 2.
    const int m = int(std::lround(mIdeal));
    std::vector<int> radii;
    for (int i = 0; i < passes; ++i)
        radii.push_back(((i < m ? wl : wu) - 1) / 2);
    return radii;
}

// A raw view of an image's bytes that holds no copy. It is valid only while the image keeps the
// same data.
struct Plane
{
    int w = 0;
    int h = 0;
    int bpp = 4; // bytes per pixel; every byte is a channel
    // Rows are reached through stride, because a scan line can be longer than w × bpp.
    qsizetype stride = 0;
    uchar* bits = nullptr;
    uchar* row(int y) const { return bits + y * stride; }
};

Plane planeOf(QImage& image)
{
    return { image.width(), image.height(), image.format() == QImage::Format_Alpha8 ? 1 : 4, image.bytesPerLine(),
        image.bits() };
}

void horizontalPass(const Plane& src, const Plane& dst, int r, BlurEdges edges)
{
    const int bpp = src.bpp;
    const int d = 2 * r + 1;
    // inv is 65536 / d, so multiplying by it, adding half and shifting right by 16 divides by d
    // with rounding. For d = 3, a sum of 765 gives 255. The product stays below 255 × 65536, well
    // within 32 bits.
    const quint32 inv = (1u << 16) / quint32(d);
    // The padded row has r extra pixels on each side, so the window never leaves the buffer.
    std::vector<uchar> padded(size_t(src.w + 2 * r) * size_t(bpp));
    for (int y = 0; y < src.h; ++y) {
        const uchar* in = src.row(y);
        uchar* out = dst.row(y);
        for (int x = 0; x < r; ++x)
            for (int c = 0; c < bpp; ++c) {
                // Under clamp the margins repeat the row's first and last pixels; under
                // transparent they are zero.
                padded[size_t(x * bpp + c)] = edges == BlurEdges::clamp ? in[c] : 0;
                padded[size_t((r + src.w + x) * bpp + c)] = edges == BlurEdges::clamp ? in[(src.w - 1) * bpp + c] : 0;
            }
        std::memcpy(padded.data() + size_t(r * bpp), in, size_t(src.w * bpp));
        for (int c = 0; c < bpp; ++c) {
            // The first window covers padded pixels 0 to 2r, centred on pixel 0. Each later step
            // adds the pixel entering on the right and drops the one leaving on the left.
            quint32 acc = 0;
            for (int k = 0; k < d; ++k)
                acc += padded[size_t(k * bpp + c)];
            out[c] = uchar((acc * inv + (1u << 15)) >> 16);
            for (int x = 1; x < src.w; ++x) {
                acc += padded[size_t((x + 2 * r) * bpp + c)];
                acc -= padded[size_t((x - 1) * bpp + c)];
                out[x * bpp + c] = uchar((acc * inv + (1u << 15)) >> 16);
            }
        }
    }
}

void verticalPass(const Plane& src, const Plane& dst, int r, BlurEdges edges)
{
    // Works on whole rows at once: n is the byte count of a row, and acc keeps one running sum per
    // byte.
    const int n = src.w * src.bpp;
    const int d = 2 * r + 1;
    const quint32 inv = (1u << 16) / quint32(d);
    std::vector<quint32> acc(size_t(n), 0);
    std::vector<uchar> zero(size_t(n), 0);
    // Rows above or below the image read as the first or last row under clamp, and as the zero row
    // otherwise.
    auto rowAt = [&](int y) -> const uchar* {
        if (y < 0)
            return edges == BlurEdges::clamp ? src.row(0) : zero.data();
        if (y >= src.h)
            return edges == BlurEdges::clamp ? src.row(src.h - 1) : zero.data();
        return src.row(y);
    };
    // The first window spans rows −r to r, centred on row 0.
    for (int k = -r; k <= r; ++k) {
        const uchar* in = rowAt(k);
        for (int i = 0; i < n; ++i)
            acc[size_t(i)] += in[i];
    }
    for (int y = 0; y < src.h; ++y) {
        uchar* out = dst.row(y);
        for (int i = 0; i < n; ++i)
            out[i] = uchar((acc[size_t(i)] * inv + (1u << 15)) >> 16);
        const uchar* add = rowAt(y + r + 1);
        const uchar* sub = rowAt(y - r);
        // When sub is larger, the difference wraps in unsigned arithmetic. The sum still comes out
        // right modulo 2³², because the true window sum is never negative.
        for (int i = 0; i < n; ++i)
            acc[size_t(i)] += quint32(add[i]) - quint32(sub[i]);
    }
}

QImage normalized(const QImage& image)
{
    // Alpha8 and premultiplied ARGB32 pass through; any other format is converted, so every byte
    // can be averaged on its own.
    if (image.format() == QImage::Format_Alpha8 || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Averages f × f blocks; the last block of a row or column averages what it has.
QImage reduced(const QImage& image, int f)
{
    QImage src = image;
    const int bpp = src.format() == QImage::Format_Alpha8 ? 1 : 4;
    // Sizes round up: a width of 10 with f = 4 gives 3 blocks. The last block covers only 2
    // columns, and its count makes the average use just those pixels.
    const int w = (src.width() + f - 1) / f;
    const int h = (src.height() + f - 1) / f;
    QImage out(w, h, src.format());
    std::vector<quint32> sums(size_t(w) * size_t(bpp));
    std::vector<quint32> counts(static_cast<size_t>(w));
    for (int by = 0; by < h; ++by) {
        std::fill(sums.begin(), sums.end(), 0);
        std::fill(counts.begin(), counts.end(), 0);
        const int y1 = std::min(src.height(), (by + 1) * f);
        for (int y = by * f; y < y1; ++y) {
            const uchar* in = src.constScanLine(y);
            for (int x = 0; x < src.width(); ++x) {
                const int bx = x / f;
                ++counts[size_t(bx)];
                for (int c = 0; c < bpp; ++c)
                    sums[size_t(bx * bpp + c)] += in[x * bpp + c];
            }
        }
        uchar* o = out.scanLine(by);
        // Adding half the count before dividing rounds to the nearest value.
        for (int bx = 0; bx < w; ++bx)
            for (int c = 0; c < bpp; ++c)
                o[bx * bpp + c] = uchar((sums[size_t(bx * bpp + c)] + counts[size_t(bx)] / 2) / counts[size_t(bx)]);
    }
    return out;
}

} // namespace

void gaussianBlur(QImage& image, double sigma, BlurEdges edges)
{
    // Null images and a sigma of 0.3 or less are left untouched; the negated test also skips a NaN
    // sigma.
    if (image.isNull() || !(sigma > 0.3))
        return;
    // The image is converted before planeOf takes its bits, since the conversion replaces the data
    // those pointers would refer to.
    image = normalized(image);
    QImage other(image.size(), image.format());
    Plane a = planeOf(image);
    Plane b = planeOf(other);
    for (int r : boxRadii(sigma)) {
        // Small sigmas can give zero radii: σ = 0.5 gives three zeros, and no pass runs.
        if (r <= 0)
            continue;
        horizontalPass(a, b, r, edges);
        // Each round goes from image to other and back to image, so the result always ends in
        // image.
        verticalPass(b, a, r, edges);
    }
}

QImage gaussianBlurReduced(const QImage& image, double sigma, BlurEdges edges, int* factor)
{
    // A blur of sigma ≥ 8 pixels has no detail finer than a few pixels, so it is
    // computed on a copy a quarter of sigma smaller and scaled back up by the caller.
    const int f = std::max(1, int(std::floor(sigma / 4.0)));
    // With σ = 20, f is 5, so a picture 1000 pixels wide is blurred at 200 pixels with σ = 4. A σ
    // below 8 gives f = 1 and a full-size deep copy, leaving the caller's image as it was.
    QImage out = f > 1 ? reduced(normalized(image), f) : normalized(image).copy();
    gaussianBlur(out, sigma / f, edges);
    if (factor)
        *factor = f;
    return out;
}

QImage opaqueBlur(const QImage& picture, double sigma)
{
    int f = 1;
    const QImage small = gaussianBlurReduced(picture, sigma, BlurEdges::clamp, &f);
    // out starts uninitialised, and Source mode makes the drawn image replace those pixels rather
    // than blend with them.
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // small is sized by rounding up, so its scaled rectangle is at least the picture's size and
    // covers every pixel. A width of 1001 with f = 5 gives 201 × 5 = 1005, and the last 4 columns
    // fall outside out.
    p.drawImage(QRectF(0, 0, small.width() * f, small.height() * f), small);
    return out;
}

} // namespace korvel::layout
