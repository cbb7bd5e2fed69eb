#pragma once

#include "TessiroKorvel/cards/layout/View.h"
#include "platform/LocalCalendar.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <memory>
#include <optional>

namespace korvel {

struct DashSnapshot;

// The wall style of an all-in-one card: a drawn living room in which the panel hangs as a
// framed print and the card's picture as a framed photo above a sideboard. The wall colour
// and the decor change with the day of the year and from card to card; odd variants show
// the room mirrored. The room is 1920 × 1080 points, its floor from y 944.
layout::View GlanceWallCard(std::shared_ptr<const DashSnapshot> snapshot, int variant, std::optional<QImage> picture,
    const LocalCalendar& calendar);

// The choices the room makes, for tests.
namespace Wall {
enum class Decor { lamp, plant };
QString wallColorHex(int dayOfYear, int variant);
Decor decorSet(int dayOfYear, int variant);
// A scene colour, mixed halfway toward the night blue on a dark paper.
QColor nightShade(const QString& hex, bool dark);
// Where the photo hangs (its frame's outer rectangle) for a picture of `aspect`.
QRectF photoFrame(double aspect, Decor decor, bool mirrored);
int dayOfYear(Moment now, const LocalCalendar& calendar);
} // namespace Wall

} // namespace korvel
