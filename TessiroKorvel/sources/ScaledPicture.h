#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace korvel {

// The one step that turns a picture file or downloaded bytes into a picture
// for the cards: upright (its EXIF orientation, or a HEIF file's rotation and
// mirroring, applied), its longer side at most `largest`, decoded at that size
// where the format allows (a JPEG is decoded at the smallest eighth of its size
// that covers `largest`, never whole first). None when it cannot be read (a
// JPEG that ends early included), when its stated size has a longer side below
// `floor`, or when it states more than `maxPixels` (a hostile file must not
// cost gigabytes). The size tests read the header only. A picture whose size
// is not stated in its header is decoded and then held to the limits.
// HEIC and HEIF go through libheif, JPEG through libjpeg, everything else
// through Qt's readers.
// Safe on any thread.
struct ScaledPicture
{
    static constexpr qint64 maxPixels = 100'000'000;
    // A HEIF file is read into memory whole before decoding; larger ones are refused.
    static constexpr qint64 maxHeifFileBytes = 100 * 1024 * 1024;

    static std::optional<QImage> fromFile(const QString& path, int largest, int floor);
    static std::optional<QImage> fromBytes(const QByteArray& bytes, int largest, int floor);
};

} // namespace korvel
