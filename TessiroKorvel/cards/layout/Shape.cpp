/*
 * Builds shape views from a shared function that turns a rectangle and an inset into an outline.
 * fill, stroke and strokeBorder wrap that function in a LeafNode whose painter, run when the node
 * is placed, makes a ShapeItem for the final rectangle. stroke centres the line on the edge, while
 * strokeBorder insets the outline by half the line width so the stroke stays inside the rectangle.
 * roundedRectPath draws circular or continuous corners for rounded rectangles and capsules.
 */
#include "TessiroKorvel/cards/layout/Shape.h"

#include "TessiroKorvel/cards/layout/Node.h"

#include <cmath>

namespace korvel::layout {

using namespace detail;

namespace {

// How far a continuous corner reaches into each edge, and where its curve's control
// points sit, as multiples of the radius. The curve meets the edges tangentially and
// passes through the midpoint of the circular arc of the same radius.
constexpr double continuousReach = 1.528;
// Put the end points at a and the control points at b from the corner along each edge. The curve's
// midpoint then lies (a+3b)/8 in from each edge, and the arc's midpoint lies r(1−√½) in. Setting
// the two equal gives b ≈ 0.272r.
constexpr double continuousControl = (8 * (1 - M_SQRT1_2) - continuousReach) / 3;

using InsetPath = Shape::InsetPath;

class ShapeItem final : public PaintItem
{
public:
    ShapeItem(QPainterPath path, QRectF rect, Paint paint, std::optional<StrokeStyle> stroke)
        : m_path(std::move(path))
        , m_rect(rect)
        , m_paint(std::move(paint))
        , m_stroke(std::move(stroke))
    {
        // Rectangles are the one shape whose cover is known without rasterising.
        m_isRect = m_path.elementCount() == 5 && m_path.boundingRect() == m_rect;
        // The cheap count and bounds checks run first. The full comparison with a path built by
        // addRect means an outline with the same bounds but other corners is not taken for a
        // rectangle.
        QPainterPath box;
        box.addRect(m_rect);
        m_isRect = m_isRect && m_path == box;
    }

    void paint(QPainter& p) const override
    {
        if (m_paint.isClear())
            return;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const QBrush brush = m_paint.brush(m_rect);
        if (!m_stroke) {
            p.fillPath(m_path, brush);
        } else if (m_stroke->lineWidth > 0) {
            // Widths of 0 or less draw nothing instead of Qt's one-pixel cosmetic pen. This also
            // keeps the dash division below away from zero.
            QPen pen(brush, m_stroke->lineWidth, Qt::SolidLine, m_stroke->cap, m_stroke->join);
            pen.setMiterLimit(m_stroke->miterLimit);
            if (!m_stroke->dash.empty()) {
                // Qt measures dashes in line widths.
                QList<qreal> pattern;
                // Dash lengths are given in points and divided by the line width: dashes {6, 3} at
                // width 2 become {3, 1.5}. Negative lengths count as 0.
                for (double d : m_stroke->dash)
                    pattern.append(std::max(d, 0.0) / m_stroke->lineWidth);
                // The pattern alternates dash and gap and needs an even count, so an odd one is
                // repeated: {4} becomes {4, 4}.
                if (pattern.size() % 2)
                    pattern += pattern;
                pen.setDashPattern(pattern);
                pen.setDashOffset(m_stroke->dashPhase / m_stroke->lineWidth);
            }
            p.strokePath(m_path, pen);
        }
        p.restore();
    }

    bool covers(const QRectF& area) const override
    {
        const QColor* c = m_paint.color();
        // Only an unstroked, fully opaque solid colour filling an exact rectangle that contains
        // `area` reports cover. Gradients, strokes and curved outlines never do.
        return !m_stroke && c && c->alpha() == 255 && m_isRect && m_rect.contains(area);
    }

    QRectF bounds() const override
    {
        // A stroke may spread past the path by its width, scaled up for miter joins: width 4 with
        // miter limit 4 grows by 8. A fill gets a one-unit margin.
        const double grow = m_stroke ? m_stroke->lineWidth * std::max(1.0, m_stroke->miterLimit / 2) : 1;
        return m_path.boundingRect().adjusted(-grow, -grow, grow, grow);
    }

private:
    QPainterPath m_path;
    QRectF m_rect;
    Paint m_paint;
    std::optional<StrokeStyle> m_stroke;
    bool m_isRect = false;
};

std::shared_ptr<const Node> shapeNode(
    std::shared_ptr<const InsetPath> path, std::optional<Paint> paint, std::optional<StrokeStyle> stroke, bool inside)
{
    return std::make_shared<LeafNode>([=](const QRectF& rect, const Environment& env) -> std::unique_ptr<PaintItem> {
        // Only strokeBorder passes `inside`. At width 4 the outline is inset by 2, so the stroke's
        // outer half ends on the rectangle's edge. A missing paint takes the environment's
        // foreground when the node is placed.
        const double inset = inside && stroke ? stroke->lineWidth / 2 : 0;
        return std::make_unique<ShapeItem>((*path)(rect, inset), rect, paint.value_or(env.foreground()), stroke);
    });
}

QRectF insetRect(const QRectF& r, double inset)
{
    QRectF out = r.adjusted(inset, inset, -inset, -inset);
    // Clamps to zero size instead of turning inside out: width 10 at inset 6 gives width 0.
    if (out.width() < 0)
        out.setWidth(0);
    if (out.height() < 0)
        out.setHeight(0);
    return out;
}

} // namespace

QPainterPath roundedRectPath(const QRectF& rect, const CornerRadii& radii, CornerStyle style)
{
    QPainterPath path;
    const double w = rect.width(), h = rect.height();
    const double limit = std::min(w, h) / 2;
    const double rs[4] = { radii.topLeading, radii.topTrailing, radii.bottomTrailing, radii.bottomLeading };
    const QPointF corners[4] = { rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft() };
    // Going clockwise, the outline reaches corner c from direction `from` and leaves it along `to`.
    const QPointF fromDir[4] = { { 0, 1 }, { -1, 0 }, { 0, -1 }, { 1, 0 } };
    const QPointF toDir[4] = { { 1, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 } };
    for (int c = 0; c < 4; ++c) {
        // Corners run clockwise from the top left, and each radius is capped at half the shorter
        // side: on a 100 by 40 rectangle a radius of 30 becomes 20.
        const double r = std::clamp(rs[c], 0.0, limit);
        const QPointF k = corners[c];
        const QPointF in = toDir[c];
        const QPointF out = fromDir[c];
        // A zero radius leaves a sharp vertex at the corner itself.
        if (r <= 0) {
            if (c == 0)
                path.moveTo(k);
            else
                path.lineTo(k);
            continue;
        }
        // A continuous corner reaches 1.528 radii along each edge, so it falls back to a circular
        // one when that would pass the half-side. With a limit of 20, radius 15 would reach about
        // 22.9 and stays circular.
        const bool continuous = style == CornerStyle::continuous && r * continuousReach <= limit;
        const double reach = continuous ? r * continuousReach : r;
        const QPointF start = k + out * reach;
        const QPointF end = k + in * reach;
        if (c == 0)
            path.moveTo(start);
        else
            path.lineTo(start);
        if (continuous) {
            path.cubicTo(k + out * (r * continuousControl), k + in * (r * continuousControl), end);
        } else {
            // The usual cubic approximation of a quarter circle: each control point sits kappa·r
            // from its end point, toward the corner.
            const double kappa = 0.5522847498;
            path.cubicTo(start - out * (r * kappa), end - in * (r * kappa), end);
        }
    }
    path.closeSubpath();
    return path;
}

// A plain path function receives the already inset rectangle, so for strokeBorder the whole
// outline is drawn in the smaller box.
Shape::Shape(PathFunction path)
    : Shape(std::make_shared<const InsetPath>(
        [path = std::move(path)](const QRectF& r, double i) { return path(insetRect(r, i)); }))
{
}

// Used as a view directly, a shape fills with the environment's foreground.
Shape::Shape(std::shared_ptr<const InsetPath> path)
    : View(shapeNode(path, std::nullopt, std::nullopt, false))
    , m_path(std::move(path))
{
}

QPainterPath Shape::path(const QRectF& rect) const
{
    return (*m_path)(rect, 0);
}

View Shape::fill(const Paint& paint) const
{
    return View(shapeNode(m_path, paint, std::nullopt, false));
}

View Shape::stroke(const Paint& paint, const StrokeStyle& style) const
{
    return View(shapeNode(m_path, paint, style, false));
}

View Shape::stroke(const Paint& paint, double lineWidth) const
{
    StrokeStyle s;
    s.lineWidth = lineWidth;
    return stroke(paint, s);
}

View Shape::strokeBorder(const Paint& paint, const StrokeStyle& style) const
{
    return View(shapeNode(m_path, paint, style, true));
}

View Shape::strokeBorder(const Paint& paint, double lineWidth) const
{
    StrokeStyle s;
    s.lineWidth = lineWidth;
    return strokeBorder(paint, s);
}

Shape Rectangle()
{
    return Shape([](const QRectF& r) {
        QPainterPath p;
        p.addRect(r);
        return p;
    });
}

Shape RoundedRectangle(double radius, CornerStyle style)
{
    return RoundedRectangle(CornerRadii { radius, radius, radius, radius }, style);
}

Shape RoundedRectangle(const CornerRadii& radii, CornerStyle style)
{
    // An inner outline keeps each corner's centre, so its radii shrink by the inset.
    return Shape(std::make_shared<const Shape::InsetPath>([radii, style](const QRectF& r, double i) {
        // Example: radius 10 at inset 2 gives 8. Radii smaller than the inset become square
        // corners.
        const CornerRadii inner { std::max(0.0, radii.topLeading - i), std::max(0.0, radii.topTrailing - i),
            std::max(0.0, radii.bottomTrailing - i), std::max(0.0, radii.bottomLeading - i) };
        return roundedRectPath(insetRect(r, i), inner, style);
    }));
}

Shape Circle()
{
    return Shape([](const QRectF& r) {
        const double d = std::min(r.width(), r.height());
        QPainterPath p;
        // The shorter side is the diameter and the circle is centred: a 100 by 60 rectangle gets a
        // circle 20 in from its left and right.
        p.addEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
        return p;
    });
}

Shape Ellipse()
{
    return Shape([](const QRectF& r) {
        QPainterPath p;
        p.addEllipse(r);
        return p;
    });
}

Shape Capsule(CornerStyle style)
{
    return Shape([style](const QRectF& r) {
        // A radius of half the shorter side makes the short ends half circles.
        const double radius = std::min(r.width(), r.height()) / 2;
        return roundedRectPath(r, CornerRadii { radius, radius, radius, radius }, style);
    });
}

Shape PathShape(Shape::PathFunction path)
{
    return Shape(std::move(path));
}

} // namespace korvel::layout
