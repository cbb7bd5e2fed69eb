#pragma once

#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <limits>
#include <optional>

namespace korvel::layout {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

// The gap a stack leaves between children, and a spacer's minimum, when none is given.
inline constexpr double defaultSpacing = 8;

enum class Axis { horizontal, vertical };

// How a view with an aspect ratio meets the space offered: inside it, or covering it.
enum class ContentMode { fit, fill };

enum class HAlign { leading, center, trailing };
enum class VAlign { top, center, bottom, firstTextBaseline, lastTextBaseline };

struct Alignment
{
    HAlign h = HAlign::center;
    VAlign v = VAlign::center;

    static constexpr Alignment center() { return { HAlign::center, VAlign::center }; }
    static constexpr Alignment leading() { return { HAlign::leading, VAlign::center }; }
    static constexpr Alignment trailing() { return { HAlign::trailing, VAlign::center }; }
    static constexpr Alignment top() { return { HAlign::center, VAlign::top }; }
    static constexpr Alignment bottom() { return { HAlign::center, VAlign::bottom }; }
    static constexpr Alignment topLeading() { return { HAlign::leading, VAlign::top }; }
    static constexpr Alignment topTrailing() { return { HAlign::trailing, VAlign::top }; }
    static constexpr Alignment bottomLeading() { return { HAlign::leading, VAlign::bottom }; }
    static constexpr Alignment bottomTrailing() { return { HAlign::trailing, VAlign::bottom }; }
};

enum class Edge : std::uint8_t { top = 1, leading = 2, bottom = 4, trailing = 8 };

// A set of edges: Edges::all, Edges::horizontal, Edge::top | Edge::bottom, …
struct Edges
{
    std::uint8_t bits = 0;

    constexpr Edges() = default;
    constexpr Edges(Edge e)
        : bits(static_cast<std::uint8_t>(e))
    {
    }
    constexpr bool has(Edge e) const { return bits & static_cast<std::uint8_t>(e); }

    static constexpr Edges all() { return fromBits(15); }
    static constexpr Edges horizontal() { return fromBits(2 | 8); }
    static constexpr Edges vertical() { return fromBits(1 | 4); }
    static constexpr Edges fromBits(std::uint8_t b)
    {
        Edges e;
        e.bits = b;
        return e;
    }
};

constexpr Edges operator|(Edges a, Edges b)
{
    return Edges::fromBits(a.bits | b.bits);
}
constexpr Edges operator|(Edge a, Edge b)
{
    return Edges(a) | Edges(b);
}

struct EdgeInsets
{
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;
};

// What a parent offers a child on each axis: a number of points, none (the child's
// ideal size), 0 (its minimum) or infinity (its maximum).
struct ProposedSize
{
    std::optional<double> width {};
    std::optional<double> height {};

    static ProposedSize unspecified() { return {}; }
    static ProposedSize zero() { return { 0.0, 0.0 }; }
    static ProposedSize infinite() { return { infinity, infinity }; }
    static ProposedSize of(QSizeF s) { return { s.width(), s.height() }; }

    std::optional<double> along(Axis a) const { return a == Axis::horizontal ? width : height; }
    // Unspecified dimensions become `fallback` (shapes and canvases take 10 points).
    QSizeF replacingUnspecified(double fallback = 10) const
    {
        return { width.value_or(fallback), height.value_or(fallback) };
    }
    bool operator==(const ProposedSize&) const = default;
};

// A frame with ranges per axis: `.frame({.maxWidth = infinity, .alignment = Alignment::leading()})`.
struct FlexFrame
{
    std::optional<double> minWidth {};
    std::optional<double> idealWidth {};
    std::optional<double> maxWidth {};
    std::optional<double> minHeight {};
    std::optional<double> idealHeight {};
    std::optional<double> maxHeight {};
    Alignment alignment = Alignment::center();
};

// A point in a view's own bounds, as fractions of its width and height.
struct UnitPoint
{
    double x = 0.5;
    double y = 0.5;

    static constexpr UnitPoint center() { return { 0.5, 0.5 }; }
    static constexpr UnitPoint top() { return { 0.5, 0 }; }
    static constexpr UnitPoint bottom() { return { 0.5, 1 }; }
    static constexpr UnitPoint leading() { return { 0, 0.5 }; }
    static constexpr UnitPoint trailing() { return { 1, 0.5 }; }
    static constexpr UnitPoint topLeading() { return { 0, 0 }; }
    static constexpr UnitPoint topTrailing() { return { 1, 0 }; }
    static constexpr UnitPoint bottomLeading() { return { 0, 1 }; }
    static constexpr UnitPoint bottomTrailing() { return { 1, 1 }; }

    QPointF in(const QRectF& r) const { return { r.x() + x * r.width(), r.y() + y * r.height() }; }
};

} // namespace korvel::layout
