#pragma once

#include "TessiroKorvel/cards/layout/Geometry.h"

#include <QBrush>
#include <QColor>

#include <variant>
#include <vector>

namespace korvel::layout {

// `color` with its opacity multiplied by `opacity`.
QColor withOpacity(QColor color, double opacity);

struct GradientStop
{
    QColor color;
    double location = 0;
};

// A gradient across a view's bounds, from `start` to `end` in unit coordinates.
struct LinearGradient
{
    std::vector<GradientStop> stops;
    UnitPoint start = UnitPoint::top();
    UnitPoint end = UnitPoint::bottom();

    // Colours spread evenly from the first location (0) to the last (1).
    static LinearGradient evenly(
        std::vector<QColor> colors, UnitPoint start = UnitPoint::top(), UnitPoint end = UnitPoint::bottom());
};

// A gradient in rings around `center`, from `startRadius` to `endRadius` points.
struct RadialGradient
{
    std::vector<GradientStop> stops;
    UnitPoint center = UnitPoint::center();
    double startRadius = 0;
    double endRadius = 0;
};

// What fills a shape or colours a text: a colour or a gradient.
class Paint
{
public:
    Paint()
        : m_value(QColor(Qt::black))
    {
    }
    Paint(QColor c)
        : m_value(c)
    {
    }
    Paint(Qt::GlobalColor c)
        : m_value(QColor(c))
    {
    }
    Paint(LinearGradient g)
        : m_value(std::move(g))
    {
    }
    Paint(RadialGradient g)
        : m_value(std::move(g))
    {
    }

    // A copy whose colours all have their opacity multiplied by `opacity`.
    Paint withOpacity(double opacity) const;
    // Fully transparent everywhere, so nothing needs drawing.
    bool isClear() const;
    const QColor* color() const { return std::get_if<QColor>(&m_value); }
    // The brush for a view whose bounds are `bounds`.
    QBrush brush(const QRectF& bounds) const;

private:
    std::variant<QColor, LinearGradient, RadialGradient> m_value;
};

} // namespace korvel::layout
