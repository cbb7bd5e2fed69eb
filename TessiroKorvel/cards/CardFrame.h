#pragma once

#include "TessiroKorvel/cards/layout/View.h"
#include "TessiroKorvel/model/CardKind.h"

#include <QImage>
#include <functional>
#include <memory>

namespace korvel {

struct CardContext;
struct CardLook;
struct DashSnapshot;
class LocalCalendar;

// What a card frame hands its content.
struct CardLayout
{
    bool compact = false; // only the 1200-point side of a card with its picture alongside
    double zoom = 1.0; // the look's size: cozy 0.88, regular 1.0, big 1.14

    // The content's scale: the zoom, times 0.84 when compact.
    double scale() const { return compact ? zoom * 0.84 : zoom; }
    // The big size drops a row or a day.
    bool isBig() const { return zoom > 1.05; }
};

using CardContent = std::function<layout::View(const CardContext&)>;

// A basic card's paper, picture, grain and palette around its content; 1920 points wide,
// `height` high, clipped. The content gets the card's context: `look` (the look in force)
// with the palette and layout of the picture's placement.
layout::View CardFrame(CardKind kind, const std::shared_ptr<const DashSnapshot>& data, const CardLook& look,
    const LocalCalendar& calendar, double height, const CardContent& content);

// The gallery mat: the card built for 1024 points high, shown at 1800 × 960 inside a
// 60-point margin and a thin border.
layout::View Matted(bool dark, const std::function<layout::View(double height)>& content);

// A picture that fills whatever it is offered, aspect kept and centred; overflow is
// drawn, so callers clip.
layout::View FillingPicture(const QImage& image);

// A kind's position among all 31 kinds, the grain's seed.
int cardKindPosition(CardKind kind);

} // namespace korvel
