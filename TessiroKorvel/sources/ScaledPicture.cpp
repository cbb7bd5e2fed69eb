#include "TessiroKorvel/sources/ScaledPicture.h"

#include "TessiroKorvel/sources/SourcesLog.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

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

// libjpeg decodes at any scale of M/8 as it goes, so a 12-megapixel photograph wanted
// at 2048 pixels costs a 2500-pixel decode, not a whole one. The scale is chosen here
// rather than left to whichever image plugin is installed, and a file that ends early
// is told apart from a whole one.
//
// libjpeg reports a fatal error through a callback that must not return: it jumps back
// to the step that called libjpeg. Every step below that calls libjpeg sets its own
// jump and holds only plain C data, so the jump skips no destructor.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool endedEarly;
};

struct JpegReader
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    bool made;
};

[[noreturn]] void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings are not printed; a file cut short is remembered, since libjpeg fills the
// missing part with grey and carries on.
void jpegWarned(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegErrors*>(info->err)->endedEarly = true;
}

QString jpegMessage(JpegReader& reader)
{
    char text[JMSG_LENGTH_MAX] = {};
    reader.errors.manager.format_message(reinterpret_cast<j_common_ptr>(&reader.info), text);
    return QString::fromLatin1(text);
}

// What libjpeg reads: a file, read as it goes, or bytes in memory.
struct JpegInput
{
    std::FILE* file = nullptr;
    const QByteArray* bytes = nullptr;
};

bool readJpegHeader(JpegReader& reader, JpegInput input)
{
    reader.info.err = jpeg_std_error(&reader.errors.manager);
    reader.errors.manager.error_exit = jpegFailed;
    reader.errors.manager.emit_message = jpegWarned;
    if (setjmp(reader.errors.jump))
        return false;
    jpeg_create_decompress(&reader.info);
    reader.made = true;
    if (input.file)
        jpeg_stdio_src(&reader.info, input.file);
    else
        jpeg_mem_src(&reader.info, reinterpret_cast<const unsigned char*>(input.bytes->constData()),
            static_cast<unsigned long>(input.bytes->size()));
    return jpeg_read_header(&reader.info, TRUE) == JPEG_HEADER_OK;
}

bool jpegOutputSize(JpegReader& reader, int eighths, JDIMENSION& width, JDIMENSION& height)
{
    if (setjmp(reader.errors.jump))
        return false;
    reader.info.scale_num = unsigned(eighths);
    reader.info.scale_denom = 8;
    jpeg_calc_output_dimensions(&reader.info);
    width = reader.info.output_width;
    height = reader.info.output_height;
    return true;
}

// Decodes into `bits`, rows of `stride` bytes, four bytes a pixel in the order of
// QImage::Format_RGB32.
bool decodeJpeg(JpegReader& reader, unsigned char* bits, qsizetype stride, JDIMENSION width, JDIMENSION height)
{
    if (setjmp(reader.errors.jump))
        return false;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    reader.info.out_color_space = JCS_EXT_BGRX;
#else
    reader.info.out_color_space = JCS_EXT_XRGB;
#endif
    if (!jpeg_start_decompress(&reader.info))
        return false;
    if (reader.info.output_width != width || reader.info.output_height != height || reader.info.output_components != 4)
        return false;
    while (reader.info.output_scanline < height) {
        JSAMPROW row = bits + qsizetype(reader.info.output_scanline) * stride;
        if (jpeg_read_scanlines(&reader.info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(&reader.info);
    return !reader.errors.endedEarly;
}

struct JpegReaderDeleter
{
    void operator()(JpegReader* reader) const
    {
        if (reader->made)
            jpeg_destroy_decompress(&reader->info);
        delete reader;
    }
};

// Mirrors and turns a picture as a reader's auto-transform would.
QImage turned(QImage image, QImageIOHandler::Transformations turn)
{
    const bool mirror = turn.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = turn.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (turn.testFlag(QImageIOHandler::TransformationRotate90))
        image = image.transformed(QTransform().rotate(90));
    return image;
}

bool looksLikeJpeg(const QByteArray& head)
{
    return head.startsWith("\xFF\xD8\xFF");
}

std::optional<QImage> scaled(QImageReader& reader, int largest, int floor);

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// `header` holds the same picture from its start, for Qt's reader: the EXIF orientation,
// and the whole picture when libjpeg cannot give RGB.
std::optional<QImage> jpegPicture(JpegInput input, QIODevice& header, int largest, int floor)
{
    std::unique_ptr<JpegReader, JpegReaderDeleter> reader(new JpegReader {});
    if (!readJpegHeader(*reader, input)) {
        qCDebug(lcSources).noquote() << "JPEG unreadable:" << jpegMessage(*reader);
        return std::nullopt;
    }
    const QSize stored(int(reader->info.image_width), int(reader->info.image_height));
    if (stored.isEmpty() || std::max(stored.width(), stored.height()) < floor
        || qint64(stored.width()) * stored.height() > ScaledPicture::maxPixels)
        return std::nullopt;
    switch (reader->info.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        break;
    default: {
        // libjpeg turns no CMYK into RGB; Qt's reader does.
        reader.reset();
        QImageReader qtReader(&header, "jpeg");
        return scaled(qtReader, largest, floor);
    }
    }

    // The smallest eighth that still covers the wanted size; the rest is scaled smoothly.
    const QSize wanted = fitted(stored, largest);
    JDIMENSION width = 0;
    JDIMENSION height = 0;
    for (int eighths = 1; eighths <= 8; ++eighths) {
        if (!jpegOutputSize(*reader, eighths, width, height)) {
            qCDebug(lcSources).noquote() << "JPEG unreadable:" << jpegMessage(*reader);
            return std::nullopt;
        }
        if (int(width) >= wanted.width() && int(height) >= wanted.height())
            break;
    }
    QImage decoded(int(width), int(height), QImage::Format_RGB32);
    if (decoded.isNull())
        return std::nullopt;
    if (!decodeJpeg(*reader, decoded.bits(), decoded.bytesPerLine(), width, height)) {
        qCDebug(lcSources).noquote() << "JPEG unreadable:"
                                     << (reader->errors.endedEarly ? QStringLiteral("the file ends early")
                                                                   : jpegMessage(*reader));
        return std::nullopt;
    }
    reader.reset();
    qCDebug(lcSources) << "JPEG of" << stored << "decoded at" << decoded.size() << "for" << wanted;
    if (decoded.size() != wanted)
        decoded = decoded.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // The orientation comes from the EXIF header; the reader decodes nothing for it.
    QImageReader orientation(&header, "jpeg");
    return turned(std::move(decoded), orientation.transformation());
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
    const QByteArray head = file.peek(heifSniffBytes);
    if (looksLikeHeif(head)) {
        if (file.size() > maxHeifFileBytes)
            return std::nullopt;
        return heifPicture(file.readAll(), largest, floor);
    }
    if (looksLikeJpeg(head)) {
        // Read as it goes through a stream of its own, never whole into memory.
        std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(QFile::encodeName(path).constData(), "rb"));
        if (stream)
            return jpegPicture(JpegInput { .file = stream.get() }, file, largest, floor);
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
    if (looksLikeJpeg(bytes))
        return jpegPicture(JpegInput { .bytes = &bytes }, buffer, largest, floor);
    QImageReader reader(&buffer);
    return scaled(reader, largest, floor);
}

} // namespace korvel
