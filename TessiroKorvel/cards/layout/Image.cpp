/*
 * Builds image views: each Image wraps a leaf node whose paint item draws the picture into the
 * rect layout gives it. With Interpolation::none, smoothing is turned off. Otherwise, a picture
 * shrunk below half scale on an unrotated painter has its visible part area-averaged first and is
 * then drawn. Anything else is drawn with bilinear smoothing. Image's modifiers build a new view
 * from the kept image and settings.
 */
#include "TessiroKorvel/cards/layout/Image.h"

#include "TessiroKorvel/cards/layout/Node.h"

namespace korvel::layout {

using namespace detail;

namespace {

class ImageItem final : public PaintItem
{
public:
    ImageItem(QImage image, QRectF rect, Interpolation quality)
        : m_image(std::move(image))
        , m_rect(rect)
        , m_quality(quality)
    {
    }

    void paint(QPainter& p) const override
    {
        if (m_image.isNull() || m_rect.isEmpty())
            return;
        p.save();
        if (m_quality == Interpolation::none) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(m_rect, m_image);
        } else if (!drawShrunk(p)) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(m_rect, m_image);
        }
        p.restore();
    }

    QRectF bounds() const override { return m_rect; }

private:
    // Bilinear filtering skips pixels when a picture shrinks to less than half; then
    // the visible part is shrunk by area averaging first and drawn pixel for pixel.
    bool drawShrunk(QPainter& p) const
    {
        const QTransform t = p.worldTransform();
        // Only translation and scaling are handled; a rotated or sheared painter falls back to the
        // smooth draw in paint.
        if (t.type() > QTransform::TxScale)
            return false;
        const QRectF dev = t.mapRect(m_rect);
        // Device pixels per source pixel: a 1000-pixel-wide image in a 300-pixel device rect gives
        // sx = 0.3, so it is shrunk here.
        const double sx = dev.width() / m_image.width();
        const double sy = dev.height() / m_image.height();
        if (sx >= 0.5 && sy >= 0.5)
            return false;
        const QRectF shown = dev & visibleDeviceRect(p);
        // Nothing is visible, yet true still counts as drawn, so paint draws nothing more.
        if (shown.isEmpty())
            return true;
        const QRectF src(
            (shown.x() - dev.x()) / sx, (shown.y() - dev.y()) / sy, shown.width() / sx, shown.height() / sy);
        // The source is rounded outward to whole pixels and clipped to the image, so the target
        // below is worked out again from those pixels to keep source and target in step.
        const QRect srcPx = src.toAlignedRect() & m_image.rect();
        if (srcPx.isEmpty())
            return true;
        const QRectF target(
            dev.x() + srcPx.x() * sx, dev.y() + srcPx.y() * sy, srcPx.width() * sx, srcPx.height() * sy);
        // Bytes per pixel; this is whole only because imageNode converted every format below 8
        // bits.
        const int depth = m_image.depth() / 8;
        // A view of the visible pixels, without copying them.
        const QImage part(m_image.constBits() + srcPx.y() * m_image.bytesPerLine() + srcPx.x() * depth, srcPx.width(),
            srcPx.height(), m_image.bytesPerLine(), m_image.format());
        const QImage shrunk = part.scaled(std::max(1, qRound(target.width())), std::max(1, qRound(target.height())),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The target is already in device coordinates, so the world transform is dropped; the
        // restore in paint brings it back.
        p.resetTransform();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target, shrunk);
        return true;
    }

    QImage m_image;
    QRectF m_rect;
    Interpolation m_quality;
};

NodePtr imageNode(const QImage& image, bool resizable, Interpolation quality)
{
    // Formats below 8 bits a pixel cannot be viewed in place; give them a plain format.
    QImage img = image.depth() < 8 ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied) : image;
    // The node's natural size is the image's size in pixels.
    return std::make_shared<LeafNode>(
        [img, quality](
            const QRectF& rect, const Environment&) { return std::make_unique<ImageItem>(img, rect, quality); },
        QSizeF(img.size()), resizable);
}

} // namespace

Image::Image(const QImage& image)
    : Image(image, false, Interpolation::high)
{
}

Image::Image(const QImage& image, bool resizable, Interpolation quality)
    : View(imageNode(image, resizable, quality))
    , m_image(image)
    , m_resizable(resizable)
    , m_quality(quality)
{
}

Image Image::resizable() const
{
    return Image(m_image, true, m_quality);
}

Image Image::interpolation(Interpolation quality) const
{
    return Image(m_image, m_resizable, quality);
}

} // namespace korvel::layout
