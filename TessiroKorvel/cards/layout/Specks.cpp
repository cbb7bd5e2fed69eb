#include "TessiroKorvel/cards/layout/Specks.h"

#include <QImage>
#include <QRegion>

#include <cmath>

namespace korvel::layout {

namespace {

// Specks larger than this many device pixels go through the painter.
constexpr double largestStamp = 24;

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

void stamp(const Target& image, const QRectF& dev, QColor color, double opacity, bool opaqueTarget)
{
    const double rx = dev.width() / 2, ry = dev.height() / 2;
    if (rx <= 0 || ry <= 0)
        return;
    const double cx = dev.center().x(), cy = dev.center().y();
    const double r = (rx + ry) / 2;
    // Pixels whose centres lie within half a pixel of the outline or inside it.
    const int x0 = std::max(0, int(std::floor(cx - rx - 0.5))), x1 = std::min(image.width - 1, int(std::ceil(cx + rx + 0.5)) - 1);
    const int y0 = std::max(0, int(std::floor(cy - ry - 0.5))), y1 = std::min(image.height - 1, int(std::ceil(cy + ry + 0.5)) - 1);
    // In units of the radius: fully inside below `inner`, outside beyond `outer`.
    const double inner = std::max(0.0, 1 - 0.5 / r), outer = 1 + 0.5 / r;
    const double inner2 = inner * inner, outer2 = outer * outer;
    const double invRx = 1 / rx, invRy = 1 / ry;
    const double alpha255 = color.alphaF() * opacity * 255;
    const uint cr = uint(color.red()), cg = uint(color.green()), cb = uint(color.blue());
    // v / 255 for v up to 255 × 255, without a division.
    auto div255 = [](uint v) { return (v + 128 + ((v + 128) >> 8)) >> 8; };
    for (int y = y0; y <= y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.bits + y * image.stride);
        const double dy = (y + 0.5 - cy) * invRy;
        for (int x = x0; x <= x1; ++x) {
            const double dx = (x + 0.5 - cx) * invRx;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= outer2)
                continue;
            // Distance to the outline in pixels; half a pixel either side is the soft edge.
            const double coverage = d2 <= inner2 ? 1.0 : (1 - std::sqrt(d2)) * r + 0.5;
            const uint a = uint(alpha255 * std::min(coverage, 1.0) + 0.5);
            if (a == 0)
                continue;
            const QRgb d = row[x];
            const uint keep = 255 - a;
            const uint outA = opaqueTarget ? 255 : a + div255(uint(qAlpha(d)) * keep);
            row[x] = qRgba(int(div255(cr * a + uint(qRed(d)) * keep)), int(div255(cg * a + uint(qGreen(d)) * keep)),
                int(div255(cb * a + uint(qBlue(d)) * keep)), int(outA));
        }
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
        const Target target {image->bits(), image->bytesPerLine(), image->width(), image->height()};
        // Stamped in bands of rows, top to bottom, so the picture's memory is walked once;
        // within a band (and so wherever two specks could overlap but at band edges) the
        // given order stands.
        std::vector<std::pair<int, QRectF>> order;
        order.reserve(specks.size());
        for (size_t i = 0; i < specks.size(); ++i)
            order.emplace_back(int(i), t.mapRect(specks[i].rect));
        // Left to right within a band, so the memory prefetcher can follow the rows.
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            const int ba = int(a.second.top()) / 16, bb = int(b.second.top()) / 16;
            return ba != bb ? ba < bb : int(a.second.left()) / 16 < int(b.second.left()) / 16;
        });
        for (const auto& [index, dev] : order) {
            if (clipped && !clip.contains(dev.center().toPoint()))
                continue;
            stamp(target, dev, specks[size_t(index)].color, opacity, opaqueTarget);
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
