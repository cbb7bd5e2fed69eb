/*
 * Gives the panel's views their common look: fonts from the shared font table, SVG symbols
 * recoloured to one colour, colours written as style-sheet text, palette colours resolved for an
 * appearance, and a rounded-box painter. None of the functions keeps state, so a view that keeps a
 * colour or pixmap must ask again when the appearance changes.
 */
#include "TessiroKorvel/shell/PanelLook.h"

#include "TessiroKorvel/cards/AppFont.h"
#include "TessiroKorvel/cards/TessiroColors.h"
#include "TessiroKorvel/cards/UIPalette.h"
#include "TessiroKorvel/cards/layout/FontTable.h"
#include "TessiroKorvel/cards/layout/Symbol.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace korvel::panelLook {

QFont font(double size, layout::Font::Weight weight)
{
    return layout::FontTable::shared().qfont(appFont(size, weight));
}

QFont titleFont(double size)
{
    return layout::FontTable::shared().qfont(layout::Font::named(QStringLiteral("Pommely-Regular"), size));
}

QPixmap symbol(const QString& name, const QColor& color, double size, double devicePixelRatio)
{
    // Pixels are points times the ratio, at least one. Size 14 at ratio 2 gives a 28-pixel square,
    // which shows as 14 points once the ratio is set on the pixmap.
    const int side = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QFile file(layout::symbolFile(name));
    // An unreadable symbol file gives a transparent square of the same size, so the layout keeps
    // its room.
    if (!file.open(QIODevice::ReadOnly)) {
        pixmap.setDevicePixelRatio(devicePixelRatio);
        return pixmap;
    }
    QSvgRenderer renderer(file.readAll());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // The icons are drawn in black: keep their shape, take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QString css(const QColor& color)
{
    // An opaque colour drops its alpha. Otherwise the alpha is written as a fraction with three
    // decimals, so red at alpha 128 gives rgba(255,0,0,0.502).
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

QColor background(Appearance a)
{
    return UIPalette::background().resolved(a);
}
QColor card(Appearance a)
{
    return UIPalette::surface().resolved(a);
}
QColor rule(Appearance a)
{
    return UIPalette::line().resolved(a);
}
QColor ink(Appearance a)
{
    return UIPalette::ink().resolved(a);
}
QColor secondary(Appearance a)
{
    return UIPalette::secondary().resolved(a);
}
QColor accent(Appearance a)
{
    return UIPalette::accent().resolved(a);
}
QColor accentDeep(Appearance a)
{
    return UIPalette::accentDeep().resolved(a);
}
QColor solid(TessiroColor c, Appearance a)
{
    return tessiroColor::color(c).resolved(a);
}
QColor onSolid(TessiroColor c, Appearance a)
{
    return tessiroColor::onColor(c).resolved(a);
}
QColor tint(TessiroColor c, Appearance a)
{
    return tessiroColor::tint(c).resolved(a);
}
QColor tintInk(TessiroColor c, Appearance a)
{
    return tessiroColor::tintInk(c).resolved(a);
}

void roundedBox(
    QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border, double borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    // The default border is an invalid colour, so an outline is drawn only when a colour and a
    // positive width are passed. The radius shrinks with the inset: width 2 and radius 10 stroke a
    // rect inset by 1 with radius 9, so the stroke's outer edge meets the fill's.
    if (border.isValid() && borderWidth > 0) {
        // Inside the edge, as a border drawn within the shape.
        const double half = borderWidth / 2;
        const QRectF inner = rect.adjusted(half, half, -half, -half);
        painter.setPen(QPen(border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, qMax(0.0, radius - half), qMax(0.0, radius - half));
    }
    painter.restore();
}

} // namespace korvel::panelLook
