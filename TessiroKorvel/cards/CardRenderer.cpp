/*
 * Turns a card kind and snapshot into images. renderCard draws the scene at scale 2, which gives
 * 3840 × 2160 pixels from 1920 × 1080 points. It then makes sure the bitmap is opaque and full
 * size, and walks the JPEG quality ladder. Previews stop after drawing, at a scale set by the
 * requested width.
 */
#include "TessiroKorvel/cards/CardRenderer.h"

#include "TessiroKorvel/cards/CardView.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "imaging/JpegEncoder.h"

#include <QPainter>
#include <cmath>

namespace korvel {

namespace {

constexpr QSize cardPixels { 3840, 2160 };
constexpr QSizeF cardPoints { 1920, 1080 };

// The card's view framed at 1920 × 1080 with the colour scheme of its paper in force.
std::optional<QImage> drawCard(CardKind kind, const DashSnapshot& snapshot, double scale, const LocalCalendar& calendar)
{
    // `!(scale > 0)` also catches NaN, so zero, negative and non-number scales give nothing.
    if (!(scale > 0) || !std::isfinite(scale))
        return std::nullopt;
    const std::optional<CardScene> scene = cardScene(kind, snapshot, calendar);
    if (!scene)
        return std::nullopt;
    // The scene's colour scheme and the calendar go into the environment, so views inside read
    // them from there.
    const layout::Environment env = layout::Environment().withColorScheme(scene->scheme).with(calendar);
    QImage image = layout::render(scene->view.frame(cardPoints.width(), cardPoints.height()), cardPoints, scale, env);
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace

std::optional<RenderedCard> renderCard(CardKind kind, const DashSnapshot& snapshot)
{
    return renderCard(kind, snapshot, LocalCalendar());
}

std::optional<RenderedCard> renderCard(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar)
{
    // Scale 2 gives exactly cardPixels, so upscaleCardImage usually hands the drawing straight
    // back when its format is RGB32.
    std::optional<QImage> drawn = drawCard(kind, snapshot, 2.0, calendar);
    if (!drawn)
        return std::nullopt;
    std::optional<QImage> image = upscaleCardImage(*drawn);
    // Drops this handle before encoding, leaving only `image` to hold the bitmap.
    drawn.reset();
    if (!image)
        return std::nullopt;
    std::optional<EncodedCard> encoded = encodeCardJPEG(*image);
    if (!encoded)
        return std::nullopt;
    return RenderedCard { kind, std::move(encoded->jpeg), encoded->quality, std::move(*image) };
}

std::optional<QImage> renderCardPreview(CardKind kind, const DashSnapshot& snapshot, double width)
{
    return renderCardPreview(kind, snapshot, width, LocalCalendar());
}

std::optional<QImage> renderCardPreview(
    CardKind kind, const DashSnapshot& snapshot, double width, const LocalCalendar& calendar)
{
    // A 960-pixel-wide preview draws at scale 0.5, giving 960 × 540.
    return drawCard(kind, snapshot, width / cardPoints.width(), calendar);
}

std::optional<QImage> upscaleCardImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    // An opaque bitmap of the card's size already is its own redraw over black; sharing it
    // saves a 33 MB copy per card.
    if (image.size() == cardPixels && image.format() == QImage::Format_RGB32)
        return image;
    QImage out(cardPixels, QImage::Format_RGB32);
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Stretched to the full size without keeping aspect. Any transparent pixels end up over the
    // black fill.
    painter.drawImage(QRect(QPoint(0, 0), cardPixels), image);
    painter.end();
    return out;
}

std::optional<EncodedCard> encodeCardJPEG(const QImage& image, const JpegEncoder& encoder)
{
    // An empty encoder falls back to the shared encodeJPEG.
    const JpegEncoder& encode = encoder ? encoder : JpegEncoder(encodeJPEG);
    for (double quality : cardQualityLadder) {
        QByteArray bytes = encode(image, quality);
        // Takes the first non-empty encoding within the cap. If 0.92 gives 7 MB and 0.86 gives 5.5
        // MB, the card ships at 0.86.
        if (!bytes.isEmpty() && bytes.size() <= maxCardJPEGBytes)
            return EncodedCard { std::move(bytes), quality };
    }
    // The last try is kept whatever its size; only an empty result counts as failure.
    QByteArray last = encode(image, cardLastQuality);
    if (last.isEmpty())
        return std::nullopt;
    return EncodedCard { std::move(last), cardLastQuality };
}

} // namespace korvel
