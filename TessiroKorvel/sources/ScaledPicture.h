#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace korvel {

// The one step that turns a picture file or downloaded bytes into a picture
// for the cards: upright (its EXIF orientation applied), its longer side at
// most `largest`, decoded at that size where the format allows (a JPEG is
// decoded scaled down, never whole first). None when it cannot be read, when
// its stated size has a longer side below `floor`, or when it states more
// than `maxPixels` (a hostile file must not cost gigabytes). A picture whose
// size is not stated in its header is decoded and then held to the limits.
struct ScaledPicture
{
    static constexpr qint64 maxPixels = 100'000'000;

    static std::optional<QImage> fromFile(const QString& path, int largest, int floor);
    static std::optional<QImage> fromBytes(const QByteArray& bytes, int largest, int floor);
};

} // namespace korvel
