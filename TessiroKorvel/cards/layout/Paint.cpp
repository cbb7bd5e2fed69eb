/*
 * Turns a Paint (a colour, linear gradient or radial gradient) into what QPainter draws with.
 * Opacity scaling rewrites each colour's alpha, isClear decides whether anything needs drawing,
 * and brush maps unit-point gradient geometry onto a concrete rectangle, putting the stops into
 * the ascending 0–1 order QGradient expects.
 */
#include "TessiroKorvel/cards/layout/Paint.h"

#include <QLinearGradient>
#include <QRadialGradient>

namespace korvel::layout {

QColor withOpacity(QColor color, double opacity)
{
    // Scales the alpha rather than replacing it, clamped to 0–1: alpha 0.8 at opacity 0.5 becomes
    // 0.4, and at opacity 2 it saturates at 1.
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

LinearGradient LinearGradient::evenly(std::vector<QColor> colors, UnitPoint start, UnitPoint end)
{
    LinearGradient g;
    g.start = start;
    g.end = end;
    const size_t n = colors.size();
    // Stop i sits at i/(n-1), so three colours land at 0, 0.5 and 1. A single colour sits at 0,
    // and an empty list gives no stops.
    for (size_t i = 0; i < n; ++i)
        g.stops.push_back({ colors[i], n > 1 ? double(i) / double(n - 1) : 0.0 });
    return g;
}

namespace {

template <typename G> void fadeStops(G& g, double opacity)
{
    for (GradientStop& s : g.stops)
        s.color = withOpacity(s.color, opacity);
}

QGradientStops qtStops(const std::vector<GradientStop>& stops)
{
    QGradientStops out;
    for (const GradientStop& s : stops)
        out.append({ std::clamp(s.location, 0.0, 1.0), s.color });
    // QGradient wants ascending locations; equal ones keep their order.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

bool allClear(const std::vector<GradientStop>& stops)
{
    // A gradient with no stops counts as clear, since all_of holds on an empty range.
    return std::all_of(stops.begin(), stops.end(), [](const GradientStop& s) { return s.color.alpha() == 0; });
}

} // namespace

Paint Paint::withOpacity(double opacity) const
{
    Paint p = *this;
    if (auto* c = std::get_if<QColor>(&p.m_value))
        *c = layout::withOpacity(*c, opacity);
    else if (auto* l = std::get_if<LinearGradient>(&p.m_value))
        fadeStops(*l, opacity);
    else if (auto* r = std::get_if<RadialGradient>(&p.m_value))
        fadeStops(*r, opacity);
    return p;
}

bool Paint::isClear() const
{
    if (auto* c = std::get_if<QColor>(&m_value))
        return c->alpha() == 0;
    if (auto* l = std::get_if<LinearGradient>(&m_value))
        return allClear(l->stops);
    // The variant has three alternatives, so reaching this line means a radial gradient.
    return allClear(std::get<RadialGradient>(m_value).stops);
}

QBrush Paint::brush(const QRectF& bounds) const
{
    if (auto* c = std::get_if<QColor>(&m_value))
        return QBrush(*c);
    if (auto* l = std::get_if<LinearGradient>(&m_value)) {
        QLinearGradient g(l->start.in(bounds), l->end.in(bounds));
        g.setStops(qtStops(l->stops));
        return QBrush(g);
    }
    const auto& r = std::get<RadialGradient>(m_value);
    const QPointF c = r.center.in(bounds);
    // Qt's extended radial gradient: the focal circle is the start radius.
    QRadialGradient g(c, std::max(r.endRadius, 0.0), c, std::clamp(r.startRadius, 0.0, std::max(r.endRadius, 0.0)));
    g.setStops(qtStops(r.stops));
    return QBrush(g);
}

} // namespace korvel::layout
