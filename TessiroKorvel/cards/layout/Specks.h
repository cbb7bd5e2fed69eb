#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <vector>

namespace korvel::layout {

// One small filled ellipse, in the painter's coordinates.
struct Speck
{
    QRectF rect;
    QColor color;
};

// Fills many small ellipses (a paper grain, say), anti-aliased. On a picture drawn
// upright this stamps them straight into its pixels, row by row, many times faster
// than one drawEllipse each: a clip is honoured at each speck's centre, and two specks
// that overlap within one 16-pixel cell blend in the list's order. Elsewhere it falls
// back to the painter, which keeps the list's order throughout.
void fillSpecks(QPainter& painter, const std::vector<Speck>& specks);

} // namespace korvel::layout
