/*
 * Decodes pictures, HEIF through libheif and everything else through Qt, and lays out and paints a
 * framed canvas. layout places the picture, its bezel line and an optional QR code, working in
 * bottom-up coordinates and flipping each rectangle for Qt. compose and bezelOverlay both paint
 * from that same Layout. compose makes a full opaque frame; bezelOverlay makes a transparent
 * overlay with a hole over the content. framedJPEG chains compose with the JPEG encoder.
 */
#include "Compositor.h"

#include "frametv/QRCode.h"
#include "imaging/JpegEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vantrel::Compositor {
namespace {

// The same bound QImageReader puts on one decoded picture.
constexpr qint64 maxDecodedBytes = 256ll * 1024 * 1024;

// The geometry is worked out with the origin at the bottom-left and y growing upwards, where the
// rounding rules are defined; `flip` turns a rectangle into Qt's top-left coordinates.
QRectF flip(const QRectF& r, double height)
{
    // E.g. on a 2160-high canvas, a square at y 0 with height 184 becomes one whose top is at 2160
    // − 0 − 184 = 1976.
    return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

struct HeifContextDeleter
{
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleDeleter
{
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageDeleter
{
    void operator()(heif_image* image) const { heif_image_release(image); }
};

bool looksLikeHeif(const QByteArray& bytes)
{
    // Only the leading bytes are needed for the file-type check, so at most 64 are passed.
    const heif_filetype_result kind = heif_check_filetype(
        reinterpret_cast<const uint8_t*>(bytes.constData()), int(std::min<qsizetype>(bytes.size(), 64)));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

// libheif applies the picture's rotation and mirroring while decoding.
QImage decodeHeif(const QByteArray& bytes)
{
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context)
        return {};
    // The context reads the buffer without copying it, so `bytes` must outlive the context; both
    // end within this call.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code
        != heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);
    const qint64 w = heif_image_handle_get_width(handle.get());
    const qint64 h = heif_image_handle_get_height(handle.get());
    // Refuses pictures whose RGBA decode would exceed 256 MiB, before decoding anything. E.g.
    // 8192×8192 needs exactly 268,435,456 bytes and passes, while 8192×8193 fails. The product is
    // computed in 64 bits.
    if (w <= 0 || h <= 0 || w * h * 4 > maxDecodedBytes)
        return {};

    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, HeifImageDeleter> image(rawImage);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        return {};
    QImage out(width, height, QImage::Format_RGBA8888);
    if (out.isNull())
        return {};
    // Copied row by row because libheif's stride can be wider than width × 4 bytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(out.scanLine(y), plane + qsizetype(y) * stride, size_t(width) * 4);
    return out;
}

QImage decodeWithQt(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so Qt-decoded pictures come out upright like
    // HEIF ones.
    reader.setAutoTransform(true);
    return reader.read();
}

// Box-blurs an alpha mask three times, close to a Gaussian of the given standard deviation.
void blurAlpha(std::vector<float>& alpha, int width, int height, double sigma)
{
    // Picks the box radius whose three passes approximate the requested sigma, never below 1. E.g.
    // sigma 7.36 gives sqrt(162.76) − 0.5 ≈ 12.26, so radius 12.
    const int radius = std::max(1, int(std::lround(std::sqrt(3.0 * sigma * sigma + 0.25) - 0.5)));
    std::vector<float> tmp(alpha.size());
    auto pass = [&](const std::vector<float>& src, std::vector<float>& dst, bool horizontal) {
        const int lines = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](int i) -> size_t {
                return horizontal ? size_t(line) * width + size_t(i) : size_t(i) * width + size_t(line);
            };
            double sum = 0;
            // Seeds the running sum with the window centred on position 0; positions past either
            // edge count as zero.
            for (int i = -radius; i <= radius; ++i) {
                if (i >= 0 && i < length)
                    sum += src[at(i)];
            }
            for (int i = 0; i < length; ++i) {
                // The divisor is always the full window, so near the edges the missing samples
                // pull the value towards zero and the mask fades out.
                dst[at(i)] = float(sum / (2 * radius + 1));
                const int out = i - radius;
                const int in = i + radius + 1;
                if (out >= 0)
                    sum -= src[at(out)];
                if (in < length)
                    sum += src[at(in)];
            }
        }
    };
    // Each round blurs rows into tmp and then columns back into alpha, so the result ends in
    // `alpha`.
    for (int round = 0; round < 3; ++round) {
        pass(alpha, tmp, true);
        pass(tmp, alpha, false);
    }
}

void drawShadow(QPainter& painter, const QRectF& square, double blur, double opacity)
{
    // The pad of 1.5 × blur plus one pixel leaves room for the blurred edge to fade out inside the
    // image; e.g. blur 14.72 gives a pad of 24.
    const int pad = int(std::ceil(blur * 1.5)) + 1;
    const int width = int(std::ceil(square.width())) + 2 * pad;
    const int height = int(std::ceil(square.height())) + 2 * pad;
    std::vector<float> alpha(size_t(width) * size_t(height), 0.0f);
    for (int y = pad; y < height - pad; ++y)
        std::fill_n(alpha.begin() + qsizetype(y) * width + pad, width - 2 * pad, 1.0f);
    if (blur > 0)
        blurAlpha(alpha, width, height, blur / 2);
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    if (shadow.isNull())
        return;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Alpha is scaled by opacity and clamped to 0–255. With the colour channels at zero,
            // the premultiplied and straight forms coincide.
            const int a = std::clamp(int(std::lround(alpha[size_t(y) * width + size_t(x)] * opacity * 255)), 0, 255);
            row[x] = qRgba(0, 0, 0, a);
        }
    }
    // Offset by the pad so that the unblurred square lines up with `square`.
    painter.drawImage(QPointF(square.x() - pad, square.y() - pad), shadow);
}

void drawLine(QPainter& painter, const Layout& geometry, RGB colour)
{
    if (!geometry.lineRect)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is centred on lineRect; square caps and miter joins keep its corners sharp.
    painter.setPen(QPen(colour.color(), geometry.lineWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(*geometry.lineRect);
    painter.restore();
}

void drawCode(
    QPainter& painter, const Layout& geometry, const std::optional<QString>& qrText, RGB lineColour, RGB bezel)
{
    if (!qrText || geometry.qrPlace == Layout::QRPlace::none)
        return;
    painter.save();
    // Smoothing is off so the code's modules keep hard edges when scaled into their rectangle.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int q = geometry.qrSide;
    if (geometry.qrPlace == Layout::QRPlace::corner) {
        const QImage code = QRCode::image(*qrText, q, 2);
        if (!code.isNull()) {
            // In the corner the code sits on the bezel, so it gets a white tile with a soft
            // shadow. In a band it is drawn directly, in an ink chosen against the line and bezel
            // colours.
            drawShadow(painter, geometry.qr, 0.08 * q, 0.35);
            painter.fillRect(geometry.qr, Qt::white);
            painter.drawImage(geometry.qr, code);
        }
    } else {
        const RGB ink = contrastingColor(lineColour, bezel);
        const QImage code = QRCode::tintedImage(*qrText, q, 2, ink.r, ink.g, ink.b);
        if (!code.isNull())
            painter.drawImage(geometry.qr, code);
    }
    painter.restore();
}

bool usable(const QImage& picture, QSize canvasSize)
{
    return !picture.isNull() && picture.width() > 0 && picture.height() > 0 && canvasSize.width() > 0
        && canvasSize.height() > 0;
}

} // namespace

Layout layout(QSize picture, const BezelOptions& options, bool withQR, QSize canvasSize)
{
    const double W = canvasSize.width();
    const double H = canvasSize.height();
    const double iw = picture.width();
    const double ih = picture.height();

    Layout out;
    // The border width in pixels, as a fraction of the canvas height; e.g. 0.06 on 2160 gives 130.
    const int b = int(std::lround(options.border * H));
    out.border = b;
    const QRectF inner(b, b, W - 2 * b, H - 2 * b);

    QRectF pictureRect;
    if (!options.fill) {
        // In fit mode the smaller scale keeps the whole picture inside the border, rounded to
        // whole pixels and centred with floor. E.g. 4000×3000 on 3840×2160 with b 130: s =
        // min(3580/4000, 1900/3000) = 0.6333, giving 2533×1900 at (653, 130).
        const double s = std::min((W - 2 * b) / iw, (H - 2 * b) / ih);
        const double dw = std::round(iw * s);
        const double dh = std::round(ih * s);
        pictureRect = QRectF(std::floor((W - dw) / 2), std::floor((H - dh) / 2), dw, dh);
    } else {
        // In fill mode the larger scale covers the inner area, and the overflow is cut by the clip
        // in compose. Content then becomes the inner rectangle.
        const double s = std::max((W - 2 * b) / iw, (H - 2 * b) / ih);
        const double dw = iw * s;
        const double dh = ih * s;
        pictureRect = QRectF((W - dw) / 2, (H - dh) / 2, dw, dh);
    }
    const QRectF content = options.fill ? inner : pictureRect;

    if (options.line && b > 0) {
        // The gap between content and line grows with the border but keeps a floor scaled from 6
        // px at a height of 2160. With b 130 the gap is 21 and the width max(3, 5) = 5. So the
        // stroke is centred 18.5 px outside the content and its outer edge lies 21 px out.
        const double gap = std::max(6 * H / 2160, std::floor(b / 6.0));
        out.lineWidth = std::max(3 * H / 2160, std::floor(gap / 4));
        const double grow = gap - out.lineWidth / 2;
        out.lineRect = flip(content.adjusted(-grow, -grow, grow, grow), H);
    }

    if (withQR) {
        const int q = int(std::lround(0.085 * H));
        const double margin = std::max(10 * H / 2160, b / 6.0);
        const double room = 2 * margin + q;
        const double bottom = content.y();
        const double right = content.x() + content.width();
        QRectF square;
        // Tries the band below the content first, then the band to its right, then the bezel
        // corner. Continuing the example: q is 184, margin 21.67 and room 227.3. The bottom band
        // is 130 high, too small, while 654 px remain on the right. So the code goes in the right
        // band at x 3186 + (654 − 184)/2 = 3421, level with the content's bottom.
        if (bottom >= room) {
            out.qrPlace = Layout::QRPlace::bottomBand;
            square = QRectF(right - q, (bottom - q) / 2, q, q);
        } else if (W - right >= room) {
            out.qrPlace = Layout::QRPlace::rightBand;
            square = QRectF(right + (W - right - q) / 2, bottom, q, q);
        } else {
            out.qrPlace = Layout::QRPlace::corner;
            // In the corner the code is centred in the border when it fits, otherwise set in by a
            // small inset; either way it sits at the bottom right.
            const double inset = b >= q ? (b - q) / 2.0 : std::max(0.12 * b, 0.012 * H);
            square = QRectF(W - inset - q, inset, q, q);
        }
        out.qrSide = q;
        out.qr = flip(square, H);
    }

    out.inner = flip(inner, H);
    out.picture = flip(pictureRect, H);
    out.content = flip(content, H);
    return out;
}

QImage loadImage(const QByteArray& bytes, std::optional<int> maxPixelSize)
{
    if (bytes.isEmpty())
        return {};
    QImage image = looksLikeHeif(bytes) ? decodeHeif(bytes) : decodeWithQt(bytes);
    if (image.isNull())
        return {};
    // Only pictures whose longer side exceeds the bound are shrunk, keeping their aspect ratio; a
    // bound of zero or less is ignored.
    if (maxPixelSize && *maxPixelSize > 0 && std::max(image.width(), image.height()) > *maxPixelSize)
        image = image.scaled(*maxPixelSize, *maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage compose(const QImage& picture, const BezelOptions& options, const std::optional<QString>& qrText, RGB bezel,
    QSize canvasSize)
{
    if (!usable(picture, canvasSize))
        return {};
    // The frame is fully opaque, so a format without alpha is used.
    QImage surface(canvasSize, QImage::Format_RGBX8888);
    if (surface.isNull())
        return {};
    const Layout geometry = layout(picture.size(), options, qrText.has_value(), canvasSize);

    const RGB lineColour = options.lineColor.value_or(defaultLineColor(bezel));

    QPainter painter(&surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(surface.rect(), bezel.color());
    // The line lies outside the content, so painting the picture after it does not hide it.
    drawLine(painter, geometry, lineColour);
    painter.save();
    // The clip is needed only in fill mode, where the scaled picture is larger than the inner
    // area.
    if (options.fill)
        painter.setClipRect(geometry.inner);
    painter.drawImage(geometry.picture, picture);
    painter.restore();
    // Drawn last so that the code sits above the picture and the line.
    drawCode(painter, geometry, qrText, lineColour, bezel);
    painter.end();
    return surface;
}

std::pair<QImage, QRectF> bezelOverlay(const QImage& picture, const BezelOptions& options,
    const std::optional<QString>& qrText, RGB bezel, QSize canvasSize)
{
    if (!usable(picture, canvasSize))
        return { QImage(), QRectF(0, 0, 0, 0) };
    QImage surface(canvasSize, QImage::Format_ARGB32_Premultiplied);
    if (surface.isNull())
        return { QImage(), QRectF(0, 0, 0, 0) };
    surface.fill(Qt::transparent);
    const Layout geometry = layout(picture.size(), options, qrText.has_value(), canvasSize);

    QPainter painter(&surface);
    // With no border the canvas stays transparent apart from the line and the code.
    if (geometry.border > 0)
        painter.fillRect(surface.rect(), bezel.color());
    // Clear mode punches a fully transparent hole over the content; that rectangle is returned so
    // the caller can place the picture there.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(geometry.content, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const RGB lineColour = options.lineColor.value_or(defaultLineColor(bezel));
    drawLine(painter, geometry, lineColour);
    drawCode(painter, geometry, qrText, lineColour, bezel);
    painter.end();
    return { surface, geometry.content };
}

QByteArray framedJPEG(
    const QImage& picture, const BezelOptions& options, const std::optional<QString>& qrText, double quality)
{
    // The bezel colour is picked from the picture according to its mode before composing.
    const QImage framed = compose(picture, options, qrText, bezelColor(picture, options.mode), canvas);
    if (framed.isNull())
        return {};
    return encodeJPEG(framed, quality);
}

QByteArray encodeJPEG(const QImage& image, double quality)
{
    return korvel::encodeJPEG(image, quality);
}

} // namespace vantrel::Compositor
