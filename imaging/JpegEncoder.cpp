/*
 * Turns a QImage into JPEG bytes through TurboJPEG: the picture is brought to 32-bit RGB, handed
 * over in its in-memory byte order, compressed at 4:2:0 and copied out into a QByteArray.
 */
#include "imaging/JpegEncoder.h"

#include <QSysInfo>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace korvel {

QByteArray encodeJPEG(const QImage& image, double quality)
{
    if (image.isNull() || !std::isfinite(quality))
        return {};
    // TurboJPEG reads 32-bit pixels as they lie in memory; anything else is made opaque
    // 32-bit first.
    const QImage pixels = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return {};
    // The deleter frees the compressor on every return path below.
    const std::unique_ptr<void, int (*)(tjhandle)> encoder(tjInitCompress(), tjDestroy);
    if (!encoder)
        return {};
    // RGB32 pixels are 32-bit words, so the order of their bytes in memory follows the machine's.
    const int pixelFormat = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Quality maps onto 1…100: 0.92 rounds to 92, 7 gives 700 and is held at 100, and 0 is raised
    // to 1.
    const int failed = tjCompress2(encoder.get(), pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()),
        pixels.height(), pixelFormat, &out, &size, TJSAMP_420, std::clamp(int(std::lround(quality * 100)), 1, 100), 0);
    QByteArray bytes;
    if (!failed && out && size > 0 && size <= static_cast<unsigned long>(std::numeric_limits<int>::max()))
        bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    return bytes;
}

} // namespace korvel
