#include "TessiroKorvel/sources/ScaledPicture.h"

#include <QBuffer>
#include <QImageReader>

namespace korvel {

namespace {

QSize fitted(QSize size, int largest)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= largest)
        return size;
    return size.scaled(largest, largest, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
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
        if (std::max(image.width(), image.height()) > largest)
            image = image.scaled(fitted(image.size(), largest), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

std::optional<QImage> ScaledPicture::fromFile(const QString& path, int largest, int floor)
{
    QImageReader reader(path);
    return scaled(reader, largest, floor);
}

std::optional<QImage> ScaledPicture::fromBytes(const QByteArray& bytes, int largest, int floor)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return scaled(reader, largest, floor);
}

} // namespace korvel
