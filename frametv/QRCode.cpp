/*
 * Draws QR codes with libqrencode and builds photo page links. encode turns the text's UTF-8 bytes
 * into a code at level M. render scales the code's modules plus the quiet zone onto a square image
 * by nearest sampling, and image and tintedImage choose the colours and pixel format. shortLink
 * reads the id as an unsigned decimal number and writes it in base 58, falling back to
 * photoPageLink.
 */
#include "QRCode.h"

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vantrel::QRCode {
namespace {

// Lets unique_ptr free the code with QRcode_free.
struct QRcodeDeleter
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using QRcodePtr = std::unique_ptr<QRcode, QRcodeDeleter>;

QRcodePtr encode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Empty text yields no code, and render turns a missing code into a null image.
    if (bytes.isEmpty())
        return nullptr;
    // Version 0 lets the library choose the smallest version that fits.
    return QRcodePtr(QRcode_encodeData(
        int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M));
}

// Scales the code (plus its quiet zone) to size × size, sampling the nearest module at each pixel centre.
QImage render(const QString& text, int size, int margin, QImage::Format format, QRgb dark, QRgb light)
{
    if (size <= 0)
        return {};
    const QRcodePtr code = encode(text);
    if (!code)
        return {};
    margin = std::max(margin, 0);
    const int n = code->width;
    const double units = n + 2.0 * margin;
    QImage out(size, size, format);
    if (out.isNull())
        return {};

    std::vector<int> moduleAt(static_cast<size_t>(size));
    // Maps each pixel centre to a module index with the margin subtracted. With n 21, margin 4 and
    // size 290, units is 29: pixel 0 gives floor(0.05) − 4 = −4, in the quiet zone, and pixel 145
    // gives floor(14.55) − 4 = 10.
    for (int p = 0; p < size; ++p)
        moduleAt[size_t(p)] = int(std::floor((p + 0.5) * units / size)) - margin;

    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const int my = moduleAt[size_t(y)];
        for (int x = 0; x < size; ++x) {
            const int mx = moduleAt[size_t(x)];
            // Indices below 0 or at n and above fall in the quiet zone and stay light; bit 0 of
            // each qrencode byte marks a dark module.
            const bool isDark = mx >= 0 && my >= 0 && mx < n && my < n && (code->data[my * n + mx] & 1);
            row[x] = isDark ? dark : light;
        }
    }
    return out;
}

int byte(double component)
{
    // Maps 0…1 to 0…255 with rounding and clamps values outside that range; 0.5 gives 128.
    return std::clamp(int(std::lround(component * 255.0)), 0, 255);
}

} // namespace

QImage image(const QString& text, int size, int margin)
{
    return render(text, size, margin, QImage::Format_RGB32, qRgb(0, 0, 0), qRgb(255, 255, 255));
}

QImage tintedImage(const QString& text, int size, int margin, double red, double green, double blue)
{
    // The dark colour is opaque, so it needs no premultiplying, and the light colour is fully
    // transparent.
    return render(text, size, margin, QImage::Format_ARGB32_Premultiplied,
        qRgba(byte(red), byte(green), byte(blue), 255), qRgba(0, 0, 0, 0));
}

QString photoPageLink(const QString& photoID, const std::optional<QString>& owner)
{
    // An empty owner counts as none.
    if (owner && !owner->isEmpty())
        return QStringLiteral("https://%1/photos/%2/%3/").arg(QLatin1String(pageHost), *owner, photoID);
    return QStringLiteral("https://%1/photo.gne?id=%2").arg(QLatin1String(pageHost), photoID);
}

QString shortLink(const QString& photoID)
{
    static const QLatin1String alphabet("123456789abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ");

    QStringView digits(photoID);
    bool negative = false;
    // A leading sign is accepted, but '-' is allowed only when the value is zero.
    if (digits.startsWith(u'+') || digits.startsWith(u'-')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    bool ok = !digits.isEmpty();
    quint64 value = 0;
    for (QChar ch : digits) {
        if (ch < u'0' || ch > u'9') {
            ok = false;
            break;
        }
        const quint64 digit = quint64(ch.unicode() - u'0');
        // Stops before value * 10 + digit would exceed the largest quint64.
        if (value > (std::numeric_limits<quint64>::max() - digit) / 10) {
            ok = false;
            break;
        }
        value = value * 10 + digit;
    }
    if (negative && value != 0)
        ok = false;
    // Any id that is not a plain number falls back to the long link.
    if (!ok)
        return photoPageLink(photoID);

    QString encoded;
    // Digits come out least significant first and are prepended: 1000 = 17·58 + 14 gives
    // alphabet[17] then alphabet[14]. A value of 0 leaves encoded empty.
    while (value > 0) {
        encoded.prepend(alphabet[qsizetype(value % 58)]);
        value /= 58;
    }
    return QStringLiteral("https://%1/p/%2").arg(QLatin1String(shortLinkHost), encoded);
}

} // namespace vantrel::QRCode
