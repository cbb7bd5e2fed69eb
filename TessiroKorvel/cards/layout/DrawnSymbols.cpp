/*
 * Builds weather, sunrise and sunset symbols as vector layers on a 100 × 100 grid. Shapes are
 * combined with path unions and simplified. behind() carves a gap around a front shape out of a
 * shape listed with it, so the two colours stay apart. drawnSymbolLayers maps a symbol name to its
 * layers, each a path with a colour, and returns none for a name it does not match.
 */
#include "TessiroKorvel/cards/layout/Symbol.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>

// The weather symbols in layers, drawn on a 100 × 100 grid. Elements that sit behind
// another keep a small gap from it, so two colours never touch.

namespace korvel::layout {

namespace {

const QColor sunYellow(0xFF, 0xCC, 0x00);
const QColor rainBlue(0x32, 0xAD, 0xE6);
const QColor snowBlue(0x5A, 0xC8, 0xFA);
// The clear margin, in grid units, that behind() leaves around a front shape.
constexpr double gap = 5;

QPainterPath circle(double cx, double cy, double r)
{
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), r, r);
    return p;
}

// Stroking a straight line with round caps gives a stadium from a to b whose ends bulge width / 2
// past each point.
QPainterPath capsule(QPointF a, QPointF b, double width)
{
    QPainterPath line(a);
    line.lineTo(b);
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    return s.createStroke(line).simplified();
}

// A cloud whose bounding box is `r` (about 1.55 : 1).
QPainterPath cloud(const QRectF& r)
{
    const double w = r.width(), h = r.height();
    QPainterPath body;
    // The body is the lower 55% of the box, with a radius of half its height so both ends are
    // fully round. For QRectF(8, 8, 84, 54), the body spans y 32.3 to 62. The large bump is
    // centred at (55.04, 30.68) with radius 22.68, just reaching the top edge.
    const double bodyTop = r.top() + 0.45 * h;
    const double bodyH = r.bottom() - bodyTop;
    body.addRoundedRect(QRectF(r.left(), bodyTop, w, bodyH), bodyH / 2, bodyH / 2);
    QPainterPath shape = body;
    shape = shape.united(circle(r.left() + 0.56 * w, r.top() + 0.42 * h, 0.42 * h));
    shape = shape.united(circle(r.left() + 0.30 * w, r.top() + 0.60 * h, 0.30 * h));
    return shape.simplified();
}

// `shape` with a margin of `gap` cut out around `front`.
QPainterPath behind(const QPainterPath& shape, const QPainterPath& front)
{
    QPainterPathStroker s;
    // The stroke is 2 × gap wide, so it reaches gap beyond front's outline. The union with front
    // itself also removes the inside.
    s.setWidth(2 * gap);
    s.setJoinStyle(Qt::RoundJoin);
    return shape.subtracted(front.united(s.createStroke(front))).simplified();
}

QPainterPath sun(double cx, double cy, double core, double rayFrom, double rayTo, double rayWidth)
{
    QPainterPath p = circle(cx, cy, core);
    for (int i = 0; i < 8; ++i) {
        // Eight rays every 45°, starting at 0°, each a capsule from rayFrom to rayTo out from the
        // centre.
        const double a = i * M_PI / 4;
        p = p.united(capsule({ cx + rayFrom * std::cos(a), cy + rayFrom * std::sin(a) },
            { cx + rayTo * std::cos(a), cy + rayTo * std::sin(a) }, rayWidth));
    }
    return p.simplified();
}

// A crescent opening to the upper right.
QPainterPath moon(double cx, double cy, double r)
{
    // The cutting circle has radius 0.82 r and is moved right and up (y grows downward). With r =
    // 36, its centre is 19.8 right and 16.2 up.
    return circle(cx, cy, r).subtracted(circle(cx + 0.55 * r, cy - 0.45 * r, 0.82 * r)).simplified();
}

QPainterPath sparkle(double cx, double cy, double s)
{
    // Four quadratic curves, each using the centre as its control point, pull the sides inward
    // into a four-pointed star reaching s from the centre.
    QPainterPath p(QPointF(cx, cy - s));
    p.quadTo(cx, cy, cx + s, cy);
    p.quadTo(cx, cy, cx, cy + s);
    p.quadTo(cx, cy, cx - s, cy);
    p.quadTo(cx, cy, cx, cy - s);
    p.closeSubpath();
    return p;
}

QPainterPath drops(const std::vector<QPointF>& tops, double length, double width)
{
    QPainterPath p;
    for (QPointF t : tops)
        p = p.united(capsule(t, t + QPointF(-0.35 * length, length), width));
    return p.simplified();
}

QPainterPath dots(const std::vector<QPointF>& centres, double r)
{
    QPainterPath p;
    for (QPointF c : centres)
        p = p.united(circle(c.x(), c.y(), r));
    return p;
}

QPainterPath flake(QPointF c, double s)
{
    QPainterPath p;
    for (int i = 0; i < 3; ++i) {
        // Three bars 60° apart, starting vertical, each 2s long and a fixed 3.6 wide, form six
        // arms.
        const double a = M_PI / 2 + i * M_PI / 3;
        const QPointF d(s * std::cos(a), s * std::sin(a));
        p = p.united(capsule(c - d, c + d, 3.6));
    }
    return p.simplified();
}

QPainterPath flakes(const std::vector<QPointF>& centres, double s)
{
    QPainterPath p;
    for (QPointF c : centres)
        p = p.united(flake(c, s));
    return p;
}

QPainterPath bolt()
{
    // The bolt is a fixed outline in grid units, reaching down to y 99.
    QPainterPath p(QPointF(56, 64));
    p.lineTo(40, 84);
    p.lineTo(51, 84);
    p.lineTo(44, 99);
    p.lineTo(65, 76);
    p.lineTo(54, 76);
    p.lineTo(62, 64);
    p.closeSubpath();
    return p;
}

QPainterPath arrow(bool up)
{
    // Pointing up, the tail is at y 44, the tip at 6 and the barbs reach down to 17. Pointing
    // down, the tip is at 44 and the barbs rise to 33.
    const double tip = up ? 6 : 44;
    const double tail = up ? 44 : 6;
    QPainterPath p = capsule({ 50, tail }, { 50, tip }, 7);
    const double dir = up ? 1 : -1;
    p = p.united(capsule({ 50, tip }, { 39, tip + dir * 11 }, 7));
    p = p.united(capsule({ 50, tip }, { 61, tip + dir * 11 }, 7));
    return p.simplified();
}

std::vector<SymbolLayer> sunEvent(bool rising)
{
    QPainterPath horizon = capsule({ 6, 86 }, { 94, 86 }, 7);
    QPainterPath rays;
    // Rays fan out either side of the arrow, leaving the middle clear.
    for (double degrees : { 195.0, 232.0, 308.0, 345.0 }) {
        const double a = degrees * M_PI / 180;
        rays = rays.united(capsule(
            { 50 + 30 * std::cos(a), 80 + 30 * std::sin(a) }, { 50 + 40 * std::cos(a), 80 + 40 * std::sin(a) }, 6.5));
    }
    QPainterPath disc = circle(50, 80, 22);
    QPainterPath above;
    above.addRect(QRectF(0, 0, 100, 80));
    // Only the upper half of the 22-radius disc is kept and joined with the rays, then the gap
    // around the horizon is carved out of it.
    QPainterPath sunPart = disc.intersected(above).united(rays).simplified();
    sunPart = behind(sunPart, horizon);
    // The horizon and the arrow form one layer with a default QColor(); the sun part is yellow.
    return { { horizon.united(arrow(rising)).simplified(), QColor() }, { sunPart, sunYellow } };
}

std::vector<SymbolLayer> cloudWith(const QPainterPath& below, QColor belowColor)
{
    // The cloud fills y 8 to 62, leaving the lower grid for the path below, which loses a gap
    // around the cloud.
    const QPainterPath c = cloud(QRectF(8, 8, 84, 54));
    return { { c, QColor() }, { behind(below, c), belowColor } };
}

} // namespace

std::vector<SymbolLayer> drawnSymbolLayers(const QString& name)
{
    if (name == QLatin1String("sun.max.fill"))
        return { { sun(50, 50, 20, 29, 42, 8), sunYellow } };
    if (name == QLatin1String("moon.fill"))
        return { { moon(46, 54, 36), sunYellow } };
    if (name == QLatin1String("moon.stars.fill")) {
        QPainterPath m = moon(40, 60, 32);
        return { { m, sunYellow }, { sparkle(76, 22, 14).united(sparkle(88, 48, 8)), sunYellow } };
    }
    if (name == QLatin1String("cloud.fill"))
        return { { cloud(QRectF(8, 22, 84, 54)), QColor() } };
    if (name == QLatin1String("cloud.sun.fill") || name == QLatin1String("cloud.moon.fill")) {
        const QPainterPath c = cloud(QRectF(4, 40, 76, 49));
        // contains("sun") picks the sun for the sun name and the moon for the moon name.
        const QPainterPath back = name.contains(QLatin1String("sun")) ? sun(64, 36, 14, 20, 29, 6.5) : moon(64, 36, 24);
        return { { c, QColor() }, { behind(back, c), sunYellow } };
    }
    if (name == QLatin1String("cloud.sun.rain.fill") || name == QLatin1String("cloud.moon.rain.fill")) {
        const QPainterPath c = cloud(QRectF(4, 26, 72, 46));
        const QPainterPath back = name.contains(QLatin1String("sun")) ? sun(68, 28, 12, 17, 24, 5.5) : moon(68, 28, 20);
        const QPainterPath rain = drops({ { 28, 80 }, { 48, 80 }, { 68, 80 } }, 14, 6.5);
        // Three layers: the cloud, the sun or moon carved behind it, and the rain.
        return { { c, QColor() }, { behind(back, c), sunYellow }, { rain, rainBlue } };
    }
    if (name == QLatin1String("cloud.fog.fill")) {
        QPainterPath fog = capsule({ 16, 76 }, { 84, 76 }, 7).united(capsule({ 28, 90 }, { 72, 90 }, 7));
        // The fog lines get a default QColor(), as the cloud layer does.
        return cloudWith(fog.simplified(), QColor());
    }
    if (name == QLatin1String("cloud.drizzle.fill"))
        return cloudWith(
            dots({ { 28, 74 }, { 50, 74 }, { 72, 74 }, { 36, 90 }, { 58, 90 }, { 80, 90 } }, 4.2), rainBlue);
    if (name == QLatin1String("cloud.rain.fill"))
        return cloudWith(drops({ { 32, 72 }, { 52, 72 }, { 72, 72 } }, 18, 7), rainBlue);
    if (name == QLatin1String("cloud.heavyrain.fill"))
        return cloudWith(drops({ { 26, 70 }, { 42, 70 }, { 58, 70 }, { 74, 70 } }, 26, 6.5), rainBlue);
    if (name == QLatin1String("cloud.snow.fill"))
        return cloudWith(flakes({ { 28, 80 }, { 52, 88 }, { 76, 80 } }, 9), snowBlue);
    if (name == QLatin1String("cloud.sleet.fill"))
        return cloudWith(
            drops({ { 32, 72 }, { 68, 72 } }, 16, 6.5).united(flakes({ { 50, 88 }, { 84, 90 } }, 7.5)).simplified(),
            snowBlue);
    if (name == QLatin1String("cloud.bolt.rain.fill")) {
        const QPainterPath c = cloud(QRectF(8, 8, 84, 54));
        const QPainterPath b = behind(bolt(), c);
        // The drops are carved around the bolt, not the cloud; their tops start at y 72, below the
        // cloud's bottom edge at 62.
        const QPainterPath rain = behind(drops({ { 26, 72 }, { 82, 72 } }, 18, 6.5), b);
        return { { c, QColor() }, { b, sunYellow }, { rain, rainBlue } };
    }
    if (name == QLatin1String("sunrise.fill"))
        return sunEvent(true);
    if (name == QLatin1String("sunset.fill"))
        return sunEvent(false);
    return {};
}

} // namespace korvel::layout
