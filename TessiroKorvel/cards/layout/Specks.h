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

// Fills many small ellipses (a paper grain, say), anti-aliased, in order. On a picture
// drawn upright this stamps them straight into its pixels, thousands of times faster
// than one drawEllipse each; a clip is honoured at each speck's centre. Elsewhere it
// falls back to the painter.
void fillSpecks(QPainter& painter, const std::vector<Speck>& specks);

} // namespace korvel::layout
