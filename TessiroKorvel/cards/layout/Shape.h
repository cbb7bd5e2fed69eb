#pragma once

#include "TessiroKorvel/cards/layout/View.h"

#include <QPainterPath>

#include <functional>
#include <vector>

namespace korvel::layout {

struct StrokeStyle
{
    double lineWidth = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    // Dash and gap lengths in points; empty for a solid line.
    std::vector<double> dash;
    double dashPhase = 0;
};

// Corner radii, one per corner.
struct CornerRadii
{
    double topLeading = 0;
    double topTrailing = 0;
    double bottomTrailing = 0;
    double bottomLeading = 0;
};

enum class CornerStyle {
    circular, // quarter circles
    continuous, // corners that ease into the straight edges
};

// An outline that fits the rectangle a view is given. Used as a view it is filled with
// the environment's foreground.
class Shape : public View
{
public:
    using PathFunction = std::function<QPainterPath(const QRectF&)>;
    // The outline for a rectangle, drawn `inset` points inside it (for borders).
    using InsetPath = std::function<QPainterPath(const QRectF&, double inset)>;
    explicit Shape(PathFunction path);
    explicit Shape(std::shared_ptr<const InsetPath> path);

    View fill(const Paint& paint) const;
    // A line centred on the outline.
    View stroke(const Paint& paint, const StrokeStyle& style = {}) const;
    View stroke(const Paint& paint, double lineWidth) const;
    // A line drawn inside the outline, touching it.
    View strokeBorder(const Paint& paint, const StrokeStyle& style = {}) const;
    View strokeBorder(const Paint& paint, double lineWidth) const;

    QPainterPath path(const QRectF& rect) const;

private:
    std::shared_ptr<const InsetPath> m_path;
};

Shape Rectangle();
Shape RoundedRectangle(double radius, CornerStyle style = CornerStyle::continuous);
Shape RoundedRectangle(const CornerRadii& radii, CornerStyle style = CornerStyle::continuous);
// The largest circle centred in the rectangle.
Shape Circle();
Shape Ellipse();
Shape Capsule(CornerStyle style = CornerStyle::continuous);
// A shape of the caller's own, given the rectangle it must fit.
Shape PathShape(Shape::PathFunction path);

// The outline of a rounded rectangle; continuous corners are approximated with curves
// that reach 1.528 × the radius into each edge.
QPainterPath roundedRectPath(const QRectF& rect, const CornerRadii& radii, CornerStyle style);

} // namespace korvel::layout
