#pragma once

// Internal: drawing text from glyphs rasterised once and kept.

#include <QColor>
#include <QGlyphRun>
#include <QList>
#include <QPainter>

namespace korvel::layout::detail {

// Draws the glyph runs of one line, their positions taken from `origin`, from a
// process-wide cache of rasterised glyphs. Qt itself only caches glyphs up to 64
// pixels and fills the outline of every larger one on every draw, which is most card
// text at scale 2. Returns false, drawing nothing, where the cache cannot serve: a
// rotated painter, or a glyph without an outline (a colour emoji); Qt then draws.
bool drawCachedGlyphs(QPainter& p, const QList<QGlyphRun>& runs, QPointF origin, const QColor& color);

} // namespace korvel::layout::detail
