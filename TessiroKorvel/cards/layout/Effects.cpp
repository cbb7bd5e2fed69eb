#include "TessiroKorvel/cards/layout/Effects.h"

#include "TessiroKorvel/cards/layout/Blur.h"

#include <cmath>

namespace korvel::layout::detail {

namespace {

// Layers beyond this many pixels a side would only come from runaway sizes.
constexpr int maxLayerSide = 16384;

// Blurs wider than a few device pixels are worked at a fraction of the resolution:
// 1/factor, with the standard deviation scaled alike.
int blurReduction(double sigma)
{
    return std::max(1, int(std::floor(sigma / 4)));
}

// The coverage of a premultiplied layer, read here: Qt converts larger pictures on its
// thread pool and waits for it, which costs more than the conversion on a busy machine.
QImage alphaOf(const QImage& image)
{
    QImage alpha(image.size(), QImage::Format_Alpha8);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* out = alpha.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = uchar(qAlpha(in[x]));
    }
    return alpha;
}

// The shadow of an opaque rectangle (`solid`, layout coordinates), worked out rather than
// blurred: a Gaussian blur of a box is the product of two error-function edges. It is
// stamped straight into an upright picture's pixels, and only around the rectangle, which
// hides the rest once drawn. False, drawing nothing, when the painter cannot take it so.
bool stampRectShadow(QPainter& p, const QRectF& solid, QPointF offset, double sigma, const QColor& color)
{
    QPaintDevice* device = p.device();
    if (!device || device->devType() != QInternal::Image || sigma < 0.5)
        return false;
    auto* image = static_cast<QImage*>(device);
    const bool opaqueTarget = image->format() == QImage::Format_RGB32;
    if (!opaqueTarget && image->format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    const QTransform& t = p.worldTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0
        || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    if (p.hasClipping() && t.map(p.clipRegion()).rectCount() > 1)
        return false;
    const QRectF hole = t.mapRect(solid);
    const QRectF box = hole.translated(offset);
    const double reach = 3 * sigma + 1;
    // Pixels the clip leaves only partly open are left alone.
    const QRectF visible = visibleDeviceRect(p);
    const QRect open(QPoint(int(std::ceil(visible.left())), int(std::ceil(visible.top()))),
        QPoint(int(std::floor(visible.right())) - 1, int(std::floor(visible.bottom())) - 1));
    const QRect area = box.adjusted(-reach, -reach, reach, reach).toAlignedRect() & open & image->rect();
    if (area.isEmpty())
        return true;
    // How much of the blurred box falls on each column and each row.
    const double k = 1 / (sigma * std::sqrt(2.0));
    const auto edge = [k](double centre, double from, double to) {
        return 0.5 * (std::erf((centre - from) * k) - std::erf((centre - to) * k));
    };
    std::vector<double> columns(size_t(area.width()));
    for (int x = area.left(); x <= area.right(); ++x)
        columns[size_t(x - area.left())] = edge(x + 0.5, box.left(), box.right());
    // Whole pixels inside the rectangle are painted over by it.
    const int holeLeft = int(std::ceil(hole.left())), holeRight = int(std::floor(hole.right()));
    const int holeTop = int(std::ceil(hole.top())), holeBottom = int(std::floor(hole.bottom()));
    const double opacity = color.alphaF() * p.opacity() * 255;
    const QRgb tint = qRgb(color.red(), color.green(), color.blue());
    // `x` × a + `y` × (255 − a), ÷ 255, on two channels at once.
    const auto interpolate = [](QRgb x, uint a, QRgb y) {
        const uint b = 255 - a;
        uint t = (x & 0xff00ff) * a + (y & 0xff00ff) * b;
        t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
        uint u = ((x >> 8) & 0xff00ff) * a + ((y >> 8) & 0xff00ff) * b;
        u = (u + ((u >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
        return QRgb(u | t);
    };
    uchar* bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const double rowShare = edge(y + 0.5, box.top(), box.bottom()) * opacity;
        if (rowShare < 0.5)
            continue;
        auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
        const bool crossesHole = y >= holeTop && y < holeBottom;
        for (int x = area.left(); x <= area.right(); ++x) {
            if (crossesHole && x >= holeLeft && x < holeRight) {
                x = holeRight - 1;
                continue;
            }
            const uint a = uint(rowShare * columns[size_t(x - area.left())] + 0.5);
            if (a != 0)
                row[x] = interpolate(tint, std::min(a, 255u), row[x]);
        }
    }
    return true;
}

} // namespace

double deviceScale(const QPainter& p)
{
    const QTransform& t = p.worldTransform();
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

QRectF visibleDeviceRect(const QPainter& p)
{
    const QPaintDevice* d = p.device();
    QRectF visible = d ? QRectF(0, 0, d->width(), d->height()) : QRectF();
    if (p.hasClipping())
        visible &= p.worldTransform().mapRect(p.clipBoundingRect());
    return visible;
}

Layer paintLayer(QPainter& p, const QRectF& bounds, double grow, double reach, double scale,
    const std::function<void(QPainter&)>& draw)
{
    Layer layer;
    if (!bounds.isValid() || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()))
        return layer;
    const QTransform t = p.worldTransform();
    QRectF dev = t.mapRect(bounds).adjusted(-grow, -grow, grow, grow);
    QRectF visible = visibleDeviceRect(p);
    visible.adjust(-reach, -reach, reach, reach);
    dev &= visible;
    if (dev.isEmpty())
        return layer;
    const QRect aligned = dev.toAlignedRect();
    const QSize size(std::clamp(int(std::ceil(aligned.width() * scale)), 1, maxLayerSide),
        std::clamp(int(std::ceil(aligned.height() * scale)), 1, maxLayerSide));
    layer.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    layer.image.fill(Qt::transparent);
    layer.deviceRect = QRectF(aligned);
    layer.transform = t * QTransform::fromTranslate(-aligned.x(), -aligned.y())
        * QTransform::fromScale(double(size.width()) / aligned.width(), double(size.height()) / aligned.height());
    QPainter lp(&layer.image);
    lp.setRenderHints(p.renderHints());
    lp.setTransform(layer.transform);
    draw(lp);
    return layer;
}

void drawLayer(QPainter& p, const Layer& layer, QPointF deviceOffset)
{
    if (layer.isNull())
        return;
    p.save();
    p.resetTransform();
    const bool scaled = layer.image.size() != layer.deviceRect.size().toSize();
    p.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    p.drawImage(layer.deviceRect.translated(deviceOffset), layer.image);
    p.restore();
}

// ---------------------------------------------------------------------------------------

template <> void OpacityGroup::paint(QPainter& p) const
{
    if (m_amount <= 0)
        return;
    p.save();
    p.setOpacity(p.opacity() * std::min(m_amount, 1.0));
    paintItems(p);
    p.restore();
}

void TransformGroup::paint(QPainter& p) const
{
    p.save();
    p.setTransform(m_t, true);
    paintItems(p);
    p.restore();
}

QRectF TransformGroup::bounds() const
{
    return m_t.mapRect(PaintGroup::bounds());
}

void ClipGroup::paint(QPainter& p) const
{
    p.save();
    if (m_isRect) {
        p.setClipRect(m_path.boundingRect(), Qt::IntersectClip);
    } else if (m_antialiased) {
        p.setClipPath(m_path, Qt::IntersectClip);
    } else {
        // Qt smooths the edges of path clips; a region of whole device pixels does not.
        const QTransform t = p.worldTransform();
        const QRegion region(t.map(m_path).toFillPolygon().toPolygon());
        p.resetTransform();
        p.setClipRegion(region, Qt::IntersectClip);
        p.setTransform(t);
    }
    paintItems(p);
    p.restore();
}

QRectF ClipGroup::bounds() const
{
    return PaintGroup::bounds() & m_path.boundingRect();
}

void ShadowGroup::paint(QPainter& p) const
{
    if (m_color.alpha() > 0) {
        const QTransform& t = p.worldTransform();
        const double sigma = std::max(0.0, m_radius) / 2 * deviceScale(p);
        const QPointF offset = t.map(m_offset) - t.map(QPointF(0, 0));
        // One opaque rectangle (a fill reports its bounds a point wider) casts its shadow
        // without a layer.
        const QRectF solid = PaintGroup::bounds().adjusted(1, 1, -1, -1);
        if (itemCount() == 1 && solid.isValid() && PaintGroup::covers(solid)
            && stampRectShadow(p, solid, offset, sigma, m_color)) {
            paintItems(p);
            return;
        }
        const double spread = 3 * sigma + 2;
        const int factor = blurReduction(sigma);
        const Layer layer = itemsLayer(
            p, PaintGroup::bounds(), spread, spread + std::abs(offset.x()) + std::abs(offset.y()), 1.0 / factor);
        if (!layer.isNull()) {
            QImage alpha = alphaOf(layer.image);
            gaussianBlur(alpha, sigma / factor, BlurEdges::transparent);
            Layer shadow = layer;
            shadow.image = QImage(alpha.size(), QImage::Format_ARGB32_Premultiplied);
            // The tinted pixel for each coverage value, looked up rather than computed.
            const QRgb tint = qPremultiply(m_color.rgba());
            QRgb lut[256];
            for (uint k = 0; k < 256; ++k)
                lut[k] = qRgba(int(qRed(tint) * k / 255), int(qGreen(tint) * k / 255), int(qBlue(tint) * k / 255),
                    int(qAlpha(tint) * k / 255));
            const qsizetype inStride = alpha.bytesPerLine();
            const qsizetype outStride = shadow.image.bytesPerLine();
            const uchar* in = alpha.constBits();
            uchar* outBits = shadow.image.bits();
            for (int y = 0; y < alpha.height(); ++y) {
                const uchar* a = in + y * inStride;
                auto* out = reinterpret_cast<QRgb*>(outBits + y * outStride);
                for (int x = 0; x < alpha.width(); ++x)
                    out[x] = lut[a[x]];
            }
            drawLayer(p, shadow, offset);
        }
    }
    paintItems(p);
}

QRectF ShadowGroup::bounds() const
{
    const QRectF content = PaintGroup::bounds();
    const double spread = 1.5 * m_radius;
    return content.united(content.translated(m_offset).adjusted(-spread, -spread, spread, spread));
}

template <> void BrightnessGroup::paint(QPainter& p) const
{
    Layer layer = itemsLayer(p, bounds(), 0, 0, 1);
    if (layer.isNull())
        return;
    const int delta = int(std::lround(std::clamp(m_amount, -1.0, 1.0) * 255));
    QImage& img = layer.image;
    for (int y = 0; y < img.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Premultiplied: the change scales with the pixel's coverage.
            const int a = qAlpha(px[x]);
            const int d = delta * a / 255;
            px[x] = qRgba(std::clamp(qRed(px[x]) + d, 0, a), std::clamp(qGreen(px[x]) + d, 0, a),
                std::clamp(qBlue(px[x]) + d, 0, a), a);
        }
    }
    drawLayer(p, layer);
}

void BlurGroup::paint(QPainter& p) const
{
    // The radius is the Gaussian's standard deviation, as in CSS filters.
    const double sigma = std::max(0.0, m_radius) * deviceScale(p);
    if (sigma < 0.3) {
        paintItems(p);
        return;
    }
    const int factor = blurReduction(sigma);
    const double spread = 3 * sigma;
    Layer layer = m_opaque ? itemsLayer(p, m_rect, 0, spread, 1.0 / factor)
                           : itemsLayer(p, PaintGroup::bounds(), spread, spread, 1.0 / factor);
    if (layer.isNull())
        return;
    gaussianBlur(layer.image, sigma / factor, m_opaque ? BlurEdges::clamp : BlurEdges::transparent);
    drawLayer(p, layer);
}

QRectF BlurGroup::bounds() const
{
    if (m_opaque)
        return m_rect;
    const double spread = 3 * m_radius;
    return PaintGroup::bounds().adjusted(-spread, -spread, spread, spread);
}

} // namespace korvel::layout::detail
