#pragma once

#include "frametv/BezelOptions.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <optional>
#include <utility>

namespace vantrel {

// Prepares pictures for a Frame: reads picture files upright, sets a picture in a coloured
// bezel with an optional line and QR code, and encodes JPEG. Stateless; safe on any thread.
namespace Compositor {

// The Frame's canvas, 3840 × 2160.
constexpr QSize canvas { 3840, 2160 };

// Where each part of a framed picture goes. Rectangles are in pixels from the canvas's top-left corner.
struct Layout
{
    enum class QRPlace { none, bottomBand, rightBand, corner };

    int border = 0;
    QRectF inner; // inside of the bezel
    QRectF picture; // where the picture is drawn (may overflow `inner` when filling)
    QRectF content; // `picture` when fitting, `inner` when filling
    std::optional<QRectF> lineRect; // path of the stroked line, centred on its width
    double lineWidth = 0;
    QRPlace qrPlace = QRPlace::none;
    QRectF qr; // the code's square
    int qrSide = 0;
};

// The geometry of `compose` for a picture of the given pixel size.
Layout layout(QSize picture, const BezelOptions& options, bool withQR, QSize canvasSize = canvas);

// Decodes a picture file (JPEG, PNG, HEIC, …) with its orientation applied. With `maxPixelSize` the
// longer side is scaled down to at most that; otherwise the picture keeps its full size.
// A null image when the bytes hold no readable picture.
QImage loadImage(const QByteArray& bytes, std::optional<int> maxPixelSize = std::nullopt);

// The picture set in a bezel of `bezel` colour on an opaque canvas; a null image on failure.
QImage compose(const QImage& picture, const BezelOptions& options, const std::optional<QString>& qrText, RGB bezel,
    QSize canvasSize = canvas);

// The bezel alone with a transparent window where the picture goes, and that window's rectangle.
std::pair<QImage, QRectF> bezelOverlay(const QImage& picture, const BezelOptions& options,
    const std::optional<QString>& qrText, RGB bezel, QSize canvasSize = canvas);

// The picture framed on the 3840 × 2160 canvas in the colour its mode picks, as JPEG; empty on failure.
QByteArray framedJPEG(
    const QImage& picture, const BezelOptions& options, const std::optional<QString>& qrText, double quality);

// JPEG at quality 0…1, without metadata or colour profile; empty on failure. The encoder
// is the shared one of `imaging/`, which the card drawing uses too.
QByteArray encodeJPEG(const QImage& image, double quality);
inline QByteArray jpegData(const QImage& image, double quality)
{
    return encodeJPEG(image, quality);
}

// Colour analysis ------------------------------------------------------------------------------

struct DominantColor
{
    double share = 0; // fraction of the sampled pixels in this cluster
    RGB color;
};

// k-means over a 48 × 48 sample of the picture, largest cluster first.
QList<DominantColor> dominantColors(const QImage& picture, int clusterCount);
RGB bezelColor(const QImage& picture, const BezelMode& mode);
// A muted line of the bezel's hue: light on a dark bezel, dark on a light one.
RGB defaultLineColor(RGB bezel);
// `colour`, moved in value away from `reference` when the two are too close to tell apart.
RGB contrastingColor(RGB colour, RGB reference);

} // namespace Compositor
} // namespace vantrel
