#include "TessiroKorvel/cards/CardRenderer.h"

#include "frametv/Compositor.h"

#include <QColorSpace>
#include <QPainter>

namespace korvel {

namespace {

constexpr QSize cardPixels { 3840, 2160 };

} // namespace

std::optional<QImage> upscaleCardImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QImage out(cardPixels, QImage::Format_RGB32);
    if (out.isNull())
        return std::nullopt;
    out.setColorSpace(QColorSpace::SRgb);
    out.fill(Qt::black);
    if (image.size() == cardPixels && !image.hasAlphaChannel()) {
        // Already the card's size and opaque: a straight copy, with no resampling.
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), image);
        return out;
    }
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRect(QPoint(0, 0), cardPixels), image);
    painter.end();
    return out;
}

std::optional<EncodedCard> encodeCardJPEG(const QImage& image, const JpegEncoder& encoder)
{
    const JpegEncoder& encode = encoder ? encoder : JpegEncoder(vantrel::Compositor::jpegData);
    for (double quality : cardQualityLadder) {
        QByteArray bytes = encode(image, quality);
        if (!bytes.isEmpty() && bytes.size() <= maxCardJPEGBytes)
            return EncodedCard { std::move(bytes), quality };
    }
    QByteArray last = encode(image, cardLastQuality);
    if (last.isEmpty())
        return std::nullopt;
    return EncodedCard { std::move(last), cardLastQuality };
}

} // namespace korvel
