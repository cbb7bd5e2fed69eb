#pragma once

#include "TessiroKorvel/cards/layout/Environment.h"
#include "TessiroKorvel/cards/layout/Font.h"
#include "TessiroKorvel/cards/layout/Geometry.h"
#include "TessiroKorvel/cards/layout/Paint.h"

#include <QPainter>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvel::layout {

namespace detail {
class Node;
}

class Shape;

// The size of a view and its own guides, as an alignment-guide rule sees it.
struct Dimensions
{
    double width = 0;
    double height = 0;
    std::function<double(VAlign)> vertical;
    std::function<double(HAlign)> horizontal;

    double operator[](VAlign a) const { return vertical(a); }
    double operator[](HAlign a) const { return horizontal(a); }
};

// An immutable view tree node. Modifiers return a new view wrapping this one, so a
// card reads top-down like its description:
//     VStack(HAlign::leading, 4, {title, subtitle}).padding(Edges::horizontal(), 120).frame(...)
// A default-constructed View is empty: it takes no room and stacks leave no gap for it.
class View
{
public:
    View();
    explicit View(std::shared_ptr<const detail::Node> node);

    // Layout.
    View frame(
        std::optional<double> width, std::optional<double> height, Alignment alignment = Alignment::center()) const;
    View frame(const FlexFrame& frame) const;
    View padding(double length = 16) const;
    View padding(Edges edges, double length = 16) const;
    View padding(const EdgeInsets& insets) const;
    // The ideal size on the given axes, whatever is offered.
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    // Stacks size children of higher priority first.
    View layoutPriority(double priority) const;
    // Moves the drawing (and the reported frame) without changing the layout.
    View offset(double x, double y) const;
    // Replaces one of this view's alignment guides.
    View alignmentGuide(VAlign guide, std::function<double(const Dimensions&)> value) const;
    View alignmentGuide(HAlign guide, std::function<double(const Dimensions&)> value) const;
    // Sizes the view to `ratio` (width ÷ height; its own ideal ratio when absent) inside or
    // over the offered space.
    View aspectRatio(std::optional<double> ratio, ContentMode mode) const;
    View scaledToFill() const { return aspectRatio(std::nullopt, ContentMode::fill); }
    View scaledToFit() const { return aspectRatio(std::nullopt, ContentMode::fit); }
    // `view` drawn over or under this one, offered this one's size.
    View overlay(const View& view, Alignment alignment = Alignment::center()) const;
    View background(const View& view, Alignment alignment = Alignment::center()) const;
    View background(const Paint& paint) const;

    // While the view fits the offered height it is laid out as offered; a view that needs
    // more is laid out larger, in proportion, and drawn scaled down to fit (no further than
    // half its size).
    View shrinkToFit() const;

    // Drawing.
    // A drop shadow of everything drawn inside; `radius` is the blur radius in points.
    View shadow(QColor color, double radius, double x = 0, double y = 0) const;
    View opacity(double opacity) const;
    View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) const;
    // Negative factors mirror: scaleEffect(-1, 1) flips left and right.
    View scaleEffect(double sx, double sy, UnitPoint anchor = UnitPoint::center()) const;
    View rotationEffect(double degrees, UnitPoint anchor = UnitPoint::center()) const;
    View clipped(bool antialiased = false) const;
    View clipShape(const Shape& shape, bool antialiased = true) const;
    // Adds `amount` (−1…1) to every colour channel.
    View brightness(double amount) const;
    // Gaussian blur of standard deviation `radius` points; an opaque blur repeats the
    // edge pixels outward, so its edges stay solid.
    View blur(double radius, bool opaque = false) const;

    // Environment for this view and everything inside it.
    View transformEnvironment(std::function<Environment(const Environment&)> change) const;
    template <typename T> View environment(T value) const
    {
        return transformEnvironment([value](const Environment& e) { return e.with<T>(value); });
    }
    View font(const Font& font) const;
    View foreground(const Paint& paint) const;
    View lineLimit(int lines) const;
    View truncationMode(TruncationMode mode) const;
    View minimumScaleFactor(double factor) const;
    View multilineTextAlignment(HAlign alignment) const;
    View textCase(TextCase textCase) const;
    View colorScheme(ColorScheme scheme) const;

    // Names this view so that a finished layout reports its frame.
    View tag(const QString& tag) const;

    const std::shared_ptr<const detail::Node>& node() const { return m_node; }

protected:
    std::shared_ptr<const detail::Node> m_node;
};

// Children one under another, aligned on their leading, centre or trailing guides.
View VStack(HAlign alignment, std::optional<double> spacing, std::vector<View> children);
View VStack(HAlign alignment, std::vector<View> children);
View VStack(std::vector<View> children);
// Children side by side, aligned on their top, centre, bottom or baseline guides.
View HStack(VAlign alignment, std::optional<double> spacing, std::vector<View> children);
View HStack(VAlign alignment, std::vector<View> children);
View HStack(std::vector<View> children);
// Children over one another, the first at the back.
View ZStack(Alignment alignment, std::vector<View> children);
View ZStack(std::vector<View> children);

// Flexible space along its stack's axis, at least `minLength` (8 when absent).
View Spacer(std::optional<double> minLength = {});
View Empty();
// A colour or gradient filling the space it is offered.
View Fill(const Paint& paint);
// The first option whose ideal size fits the offer on `axis` (both axes when absent);
// the last one when none fits.
View FirstThatFits(std::vector<View> options, std::optional<Axis> axis = {});
// Content built from the size this view is given; it takes all the space it is offered.
View SizeReader(std::function<View(QSizeF size)> build);
// Content built from the environment, such as a palette an ancestor set.
View EnvironmentReader(std::function<View(const Environment& env)> build);
// A drawing of the caller's own in the space offered; the painter's origin is the
// view's top-left corner and its units are points.
View Canvas(std::function<void(QPainter& painter, QSizeF size)> draw);

} // namespace korvel::layout
