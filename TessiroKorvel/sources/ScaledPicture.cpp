#include "TessiroKorvel/sources/ScaledPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace korvel {

namespace {

QSize fitted(QSize size, int largest)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= largest)
        return size;
    return size.scaled(largest, largest, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Enough for the header to tell a HEIF file (its "ftyp" box) from anything else.
constexpr qint64 heifSniffBytes = 64;

bool looksLikeHeif(const QByteArray& head)
{
    const heif_filetype_result kind = heif_check_filetype(
        reinterpret_cast<const uint8_t*>(head.constData()), int(std::min<qsizetype>(head.size(), heifSniffBytes)));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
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

// HEVC has no scaled decoding: the picture is decoded whole, then scaled. libheif
// turns it upright while decoding, and the handle's size is already upright.
std::optional<QImage> heifPicture(const QByteArray& bytes, int largest, int floor)
{
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
    if (!context
        || heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr)
                .code
            != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);
    const qint64 w = heif_image_handle_get_width(handle.get());
    const qint64 h = heif_image_handle_get_height(handle.get());
    if (w <= 0 || h <= 0 || std::max(w, h) < floor || w * h > ScaledPicture::maxPixels)
        return std::nullopt;

    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, HeifImageDeleter> image(rawImage);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0 || qint64(width) * height > ScaledPicture::maxPixels)
        return std::nullopt;
    QImage decoded(width, height, QImage::Format_RGB888);
    if (decoded.isNull())
        return std::nullopt;
    for (int y = 0; y < height; ++y)
        std::memcpy(decoded.scanLine(y), plane + qsizetype(y) * stride, size_t(width) * 3);
    image.reset(); // the full-size planes go before the scaled copy is made
    if (std::max(width, height) > largest)
        decoded = decoded.scaled(fitted(decoded.size(), largest), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return decoded.convertToFormat(QImage::Format_RGB32);
}

std::optional<QImage> scaled(QImageReader& reader, int largest, int floor)
{
    reader.setAutoTransform(true);
    const QSize stated = reader.size(); // from the header only
    if (stated.isValid()) {
        if (std::max(stated.width(), stated.height()) < floor)
            return std::nullopt;
        if (qint64(stated.width()) * stated.height() > ScaledPicture::maxPixels)
            return std::nullopt;
        // The longer side is the same before and after turning upright.
        reader.setScaledSize(fitted(stated, largest));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (!stated.isValid()) {
        if (std::max(image.width(), image.height()) < floor)
            return std::nullopt;
        if (qint64(image.width()) * image.height() > ScaledPicture::maxPixels)
            return std::nullopt;
        if (std::max(image.width(), image.height()) > largest)
            image = image.scaled(fitted(image.size(), largest), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

std::optional<QImage> ScaledPicture::fromFile(const QString& path, int largest, int floor)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (looksLikeHeif(file.peek(heifSniffBytes))) {
        if (file.size() > maxHeifFileBytes)
            return std::nullopt;
        return heifPicture(file.readAll(), largest, floor);
    }
    QImageReader reader(&file);
    return scaled(reader, largest, floor);
}

std::optional<QImage> ScaledPicture::fromBytes(const QByteArray& bytes, int largest, int floor)
{
    if (looksLikeHeif(bytes.first(std::min<qsizetype>(bytes.size(), heifSniffBytes))))
        return heifPicture(bytes, largest, floor);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return scaled(reader, largest, floor);
}

} // namespace korvel
