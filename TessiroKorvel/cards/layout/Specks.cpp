#include "TessiroKorvel/cards/layout/Specks.h"

#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <optional>

namespace korvel::layout {

namespace {

// Specks larger than this many device pixels go through the painter.
constexpr double largestStamp = 24;
// How far ahead of the stamped row its pixels are fetched.
constexpr int prefetchRows = 2;

bool stampable(const QPainter& p, QImage*& image)
{
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image)
        return false;
    image = static_cast<QImage*>(device);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return false;
    return p.worldTransform().type() <= QTransform::TxScale
        && p.compositionMode() == QPainter::CompositionMode_SourceOver;
}

struct Target
{
    uchar* bits;
    qsizetype stride;
    int width;
    int height;
};

// One speck, ready to stamp row by row.
struct Prepared
{
    double cx, cy, invRx, invRy, r, inner2, outer2, alpha255;
    int x0, x1, y0, y1;
    uint red, green, blue;
    size_t rank; // place in blending order
};

std::optional<Prepared> prepare(const QRectF& dev, const QColor& color, double opacity, int width, int height)
{
    const double rx = dev.width() / 2, ry = dev.height() / 2;
    if (rx <= 0 || ry <= 0)
        return std::nullopt;
    Prepared s {};
    s.cx = dev.center().x();
    s.cy = dev.center().y();
    s.r = (rx + ry) / 2;
    // Pixels whose centres lie within half a pixel of the outline or inside it.
    s.x0 = std::max(0, int(std::floor(s.cx - rx - 0.5)));
    s.x1 = std::min(width - 1, int(std::ceil(s.cx + rx + 0.5)) - 1);
    s.y0 = std::max(0, int(std::floor(s.cy - ry - 0.5)));
    s.y1 = std::min(height - 1, int(std::ceil(s.cy + ry + 0.5)) - 1);
    if (s.x0 > s.x1 || s.y0 > s.y1)
        return std::nullopt;
    // In units of the radius: fully inside below `inner`, outside beyond `outer`.
    const double inner = std::max(0.0, 1 - 0.5 / s.r), outer = 1 + 0.5 / s.r;
    s.inner2 = inner * inner;
    s.outer2 = outer * outer;
    s.invRx = 1 / rx;
    s.invRy = 1 / ry;
    s.alpha255 = color.alphaF() * opacity * 255;
    s.red = uint(color.red());
    s.green = uint(color.green());
    s.blue = uint(color.blue());
    return s;
}

void stampRow(const Target& image, const Prepared& s, int y, bool opaqueTarget)
{
    // v / 255 for v up to 255 × 255, without a division.
    auto div255 = [](uint v) { return (v + 128 + ((v + 128) >> 8)) >> 8; };
    auto* row = reinterpret_cast<QRgb*>(image.bits + y * image.stride);
    const double dy = (y + 0.5 - s.cy) * s.invRy;
    for (int x = s.x0; x <= s.x1; ++x) {
        const double dx = (x + 0.5 - s.cx) * s.invRx;
        const double d2 = dx * dx + dy * dy;
        if (d2 >= s.outer2)
            continue;
        // Distance to the outline in pixels; half a pixel either side is the soft edge.
        const double coverage = d2 <= s.inner2 ? 1.0 : (1 - std::sqrt(d2)) * s.r + 0.5;
        const uint a = uint(s.alpha255 * std::min(coverage, 1.0) + 0.5);
        if (a == 0)
            continue;
        const QRgb d = row[x];
        const uint keep = 255 - a;
        const uint outA = opaqueTarget ? 255 : a + div255(uint(qAlpha(d)) * keep);
        row[x] = qRgba(int(div255(s.red * a + uint(qRed(d)) * keep)), int(div255(s.green * a + uint(qGreen(d)) * keep)),
            int(div255(s.blue * a + uint(qBlue(d)) * keep)), int(outA));
    }
}

} // namespace

void fillSpecks(QPainter& p, const std::vector<Speck>& specks)
{
    QImage* image = nullptr;
    const QTransform t = p.worldTransform();
    const bool small = std::all_of(specks.begin(), specks.end(), [&t](const Speck& s) {
        const QRectF dev = t.mapRect(s.rect);
        return dev.width() <= largestStamp && dev.height() <= largestStamp;
    });
    if (small && stampable(p, image)) {
        const bool clipped = p.hasClipping();
        const QRegion clip = clipped ? t.map(p.clipRegion()) : QRegion();
        const bool opaqueTarget = image->format() == QImage::Format_RGB32;
        const double opacity = p.opacity();
        // One detach for all rows; scanLine() would check for sharing on every call.
        const Target target { image->bits(), image->bytesPerLine(), image->width(), image->height() };
        // Overlapping specks blend in bands of 16 rows, top to bottom, and within a band
        // in bands of 16 columns, left to right; within one such cell (and so wherever
        // two specks could overlap but at cell edges) the given order stands.
        std::vector<std::pair<size_t, QRectF>> order;
        order.reserve(specks.size());
        for (size_t i = 0; i < specks.size(); ++i)
            order.emplace_back(i, t.mapRect(specks[i].rect));
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            const int ba = int(a.second.top()) / 16, bb = int(b.second.top()) / 16;
            return ba != bb ? ba < bb : int(a.second.left()) / 16 < int(b.second.left()) / 16;
        });
        std::vector<Prepared> prepared;
        prepared.reserve(specks.size());
        for (const auto& [index, dev] : order) {
            if (clipped && !clip.contains(dev.center().toPoint()))
                continue;
            if (auto s = prepare(dev, specks[index].color, opacity, target.width, target.height)) {
                s->rank = prepared.size();
                prepared.push_back(*s);
            }
        }
        // Stamped row by row, top to bottom, so the picture's memory is walked once; on
        // each row the specks crossing it go in blending order.
        std::stable_sort(
            prepared.begin(), prepared.end(), [](const Prepared& a, const Prepared& b) { return a.y0 < b.y0; });
        std::vector<const Prepared*> active;
        size_t next = 0;
        for (int y = prepared.empty() ? 0 : prepared.front().y0; y < target.height; ++y) {
            while (next < prepared.size() && prepared[next].y0 == y) {
                const Prepared* s = &prepared[next++];
                active.insert(std::upper_bound(active.begin(), active.end(), s,
                                  [](const Prepared* a, const Prepared* b) { return a->rank < b->rank; }),
                    s);
            }
            std::erase_if(active, [y](const Prepared* s) { return s->y1 < y; });
            if (active.empty() && next == prepared.size())
                break;
            // The picture is far larger than the cache and each speck touches a few pixels
            // of a row: ask for the rows ahead while this one is stamped, so the misses
            // overlap instead of each waiting in turn.
            for (const Prepared* s : active)
                if (const int ahead = y + prefetchRows; ahead <= s->y1) {
                    const uchar* row = target.bits + ahead * target.stride;
                    __builtin_prefetch(row + s->x0 * 4, 1);
                    __builtin_prefetch(row + s->x1 * 4, 1);
                }
            for (const Prepared* s : active)
                stampRow(target, *s, y, opaqueTarget);
        }
        return;
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Speck& s : specks) {
        p.setBrush(s.color);
        p.drawEllipse(s.rect);
    }
    p.restore();
}

} // namespace korvel::layout
