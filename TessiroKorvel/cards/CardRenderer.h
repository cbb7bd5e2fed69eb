#pragma once

#include "TessiroKorvel/model/CardKind.h"

#include <QByteArray>
#include <QImage>
#include <array>
#include <functional>
#include <optional>

namespace korvel {

struct DashSnapshot;
class LocalCalendar;

// One finished card.
struct RenderedCard
{
    CardKind kind;
    QByteArray jpeg;
    double quality = 0; // the quality `jpeg` was encoded at
    QImage image; // the opaque 3840 × 2160 bitmap `jpeg` was encoded from
};

inline constexpr int maxCardJPEGBytes = 6'000'000;
// Tried in order until one fits under the cap; then 0.50 whatever its size.
inline constexpr std::array<double, 6> cardQualityLadder { 0.92, 0.86, 0.80, 0.72, 0.64, 0.56 };
inline constexpr double cardLastQuality = 0.50;

// An encoder that gives empty bytes when it fails.
using JpegEncoder = std::function<QByteArray(const QImage& image, double quality)>;

struct EncodedCard
{
    QByteArray jpeg;
    double quality = 0;
};

// Draws one card and encodes it; none when drawing or every encoding fails. Safe to call
// from several threads at once: each call builds its own tree and bitmap. Draw a deck on
// threads of its own, not on Qt's global pool: Qt's painter hands large fills and image
// draws to that pool and waits for them, so cards drawn on its workers starve each other
// (measured: slower than one after another).
// Dates are those of `calendar`; the default is the user's zone and locale.
std::optional<RenderedCard> renderCard(CardKind kind, const DashSnapshot& snapshot);
std::optional<RenderedCard> renderCard(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar);
// The same view `width` pixels wide, without the redraw and the JPEG.
std::optional<QImage> renderCardPreview(CardKind kind, const DashSnapshot& snapshot, double width);
std::optional<QImage> renderCardPreview(
    CardKind kind, const DashSnapshot& snapshot, double width, const LocalCalendar& calendar);
// Any picture stretched onto an opaque 3840 × 2160 bitmap over black.
std::optional<QImage> upscaleCardImage(const QImage& image);
// Runs the quality ladder; the default encoder is the shared TurboJPEG one (`encodeJPEG`).
std::optional<EncodedCard> encodeCardJPEG(const QImage& image, const JpegEncoder& encoder = {});

} // namespace korvel
