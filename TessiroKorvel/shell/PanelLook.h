#pragma once

#include "TessiroKorvel/cards/DynamicColor.h"
#include "TessiroKorvel/cards/layout/Font.h"
#include "TessiroKorvel/model/TessiroColor.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace korvel {

// What the windows' views share: their typeface, their symbols and their colours, one
// point of the panel being one device-independent pixel.
namespace panelLook {

QFont font(double size, layout::Font::Weight weight);
// The named face of the panel's title ("Pommely-Regular").
QFont titleFont(double size);
// A symbol by the program's name for it, `size` points square, in one colour.
QPixmap symbol(const QString& name, const QColor& color, double size, double devicePixelRatio = 2.0);
// "#rrggbb" or "rgba(…)" for a style sheet.
QString css(const QColor& color);

QColor background(Appearance appearance);
QColor card(Appearance appearance);
QColor rule(Appearance appearance);
QColor ink(Appearance appearance);
QColor secondary(Appearance appearance);
QColor accent(Appearance appearance);
QColor accentDeep(Appearance appearance);
QColor solid(TessiroColor color, Appearance appearance);
QColor onSolid(TessiroColor color, Appearance appearance);
QColor tint(TessiroColor color, Appearance appearance);
QColor tintInk(TessiroColor color, Appearance appearance);

// A rounded rectangle, filled and optionally outlined inside its edge.
void roundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border = {},
    double borderWidth = 0);

} // namespace panelLook

} // namespace korvel
