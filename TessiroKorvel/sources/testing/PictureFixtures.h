#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace korvel::testing {

// A picture as the JPEG file a camera or a server would hand over.
inline QByteArray jpegBytes(const QImage& image, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// The same JPEG with an EXIF orientation, as cameras write it.
inline QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    QByteArray app1("\xFF\xE1\x00\x22"
                    "Exif\x00\x00"
                    "MM\x00\x2A\x00\x00\x00\x08"
                    "\x00\x01"
                    "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x00\x00\x00"
                    "\x00\x00\x00\x00",
        36);
    app1[29] = char(orientation);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// How many sample points (every 8th pixel each way) of `area` are close to `colour`.
inline int samplesNear(const QImage& image, QColor colour, QRect area)
{
    int near = 0;
    for (int y = area.top(); y <= area.bottom(); y += 8)
        for (int x = area.left(); x <= area.right(); x += 8) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 60)
                ++near;
        }
    return near;
}

inline int samplesNear(const QImage& image, QColor colour)
{
    return samplesNear(image, colour, image.rect());
}

} // namespace korvel::testing
