#pragma once

#include "TessiroKorvel/cards/layout/Environment.h"
#include "TessiroKorvel/cards/layout/View.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace korvel::layout {

namespace detail {
class PaintGroup;
}

// A view laid out in a size: the frames of its tagged views and the drawing, ready to
// paint at any scale. Each layout is independent, so separate trees may be laid out
// and painted on several threads at once.
class LayoutResult
{
public:
    // The root is offered `size` and centred in it.
    LayoutResult(const View& root, QSizeF size, const Environment& env = {});

    QSizeF size() const { return m_size; }
    // The root's own frame inside `size`.
    QRectF rootFrame() const { return m_root; }

    // Frames of the views tagged `tag`, in the order they were placed.
    std::vector<QRectF> frames(const QString& tag) const;
    std::optional<QRectF> frame(const QString& tag) const;
    int count(const QString& tag) const { return int(frames(tag).size()); }
    QStringList tags() const;

    // Every line of text as drawn (after cutting and shrinking), in placing order.
    struct TextLine
    {
        QString text;
        QRectF frame;
        double fontSize = 0; // points, after any shrinking
    };
    const std::vector<TextLine>& texts() const { return m_texts; }
    // The lines whose frames lie within `area`.
    std::vector<TextLine> textsWithin(const QRectF& area) const;

    // Paints in points; the caller's painter may scale. The painter must draw on a
    // raster device with no window or viewport transform.
    void paint(QPainter& painter) const;
    // An opaque picture of `size` × `scale` pixels on `background`.
    QImage render(double scale, QColor background = Qt::black) const;

private:
    QSizeF m_size;
    QRectF m_root;
    std::vector<std::pair<QString, QRectF>> m_tags;
    std::vector<TextLine> m_texts;
    std::shared_ptr<const detail::PaintGroup> m_paint;
};

// Lays out `root` in `size` points and draws it at `scale` into an opaque picture.
QImage render(const View& root, QSizeF size, double scale, const Environment& env = {}, QColor background = Qt::black);

} // namespace korvel::layout
