/*
 * Builds view trees without mutation: every modifier wraps the current node in a new detail node
 * and returns a fresh View, so a chain such as text.padding(8).frame(...) nests the padding inside
 * the frame. Drawing effects go through effect(), which stores a factory that is called later with
 * the laid-out rectangle, so anchors and clip paths are worked out from the final frame.
 * Environment modifiers all become EnvNodes carrying a transform function. The free builders turn
 * child views into nodes in order, and Canvas adapts a caller's draw function into a leaf that
 * paints through CanvasItem.
 */
#include "TessiroKorvel/cards/layout/View.h"

#include "TessiroKorvel/cards/layout/Effects.h"
#include "TessiroKorvel/cards/layout/Node.h"
#include "TessiroKorvel/cards/layout/Shape.h"

#include <cmath>

namespace korvel::layout {

using namespace detail;

namespace {

// One EmptyNode is created on first use and shared by every empty View, so a View's node is never
// null.
NodePtr emptyNode()
{
    static const NodePtr empty = std::make_shared<EmptyNode>();
    return empty;
}

// Keeps the children's order, which the stack nodes receive as given; each entry copies the shared
// pointer, not the node.
std::vector<NodePtr> nodesOf(std::vector<View>& views)
{
    std::vector<NodePtr> nodes;
    nodes.reserve(views.size());
    for (View& v : views)
        nodes.push_back(v.node());
    return nodes;
}

// Only stores the factory; it is run once the view's rectangle is known, which is why factories
// take a QRectF.
View effect(const View& v, EffectNode::MakeGroup make)
{
    return View(std::make_shared<EffectNode>(v.node(), std::move(make)));
}

// The lambdas capture the Measured by value, so the Dimensions remains usable after the caller's
// Measured is gone.
Dimensions dimensionsOf(const Measured& m)
{
    Dimensions d;
    d.width = m.size.width();
    d.height = m.size.height();
    d.vertical = [m](VAlign a) { return m.guide(a); };
    d.horizontal = [m](HAlign a) { return m.guide(a); };
    return d;
}

// Paint item for Canvas: it places the shared draw function at its rectangle.
class CanvasItem final : public PaintItem
{
public:
    CanvasItem(QRectF rect, std::shared_ptr<const std::function<void(QPainter&, QSizeF)>> draw)
        : m_rect(rect)
        , m_draw(std::move(draw))
    {
    }
    // save and restore bracket the call, so translation, antialiasing and anything the caller's
    // function changes on the painter do not reach later items; translating first makes the
    // caller's origin the rectangle's top-left corner.
    void paint(QPainter& p) const override
    {
        p.save();
        p.translate(m_rect.topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        (*m_draw)(p, m_rect.size());
        p.restore();
    }
    QRectF bounds() const override { return m_rect; }

private:
    QRectF m_rect;
    std::shared_ptr<const std::function<void(QPainter&, QSizeF)>> m_draw;
};

} // namespace

View::View()
    : m_node(emptyNode())
{
}

// A null node becomes the shared empty node, keeping the non-null rule for every View.
View::View(std::shared_ptr<const detail::Node> node)
    : m_node(node ? std::move(node) : emptyNode())
{
}

View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const
{
    return View(std::make_shared<FrameNode>(m_node, width, height, alignment));
}

View View::frame(const FlexFrame& frame) const
{
    return View(std::make_shared<FlexFrameNode>(m_node, frame));
}

View View::padding(double length) const
{
    return padding(Edges::all(), length);
}

// Edges outside the set get 0; for example padding(Edge::top, 14) yields top 14 and leading,
// bottom and trailing 0.
View View::padding(Edges edges, double length) const
{
    EdgeInsets insets;
    insets.top = edges.has(Edge::top) ? length : 0;
    insets.leading = edges.has(Edge::leading) ? length : 0;
    insets.bottom = edges.has(Edge::bottom) ? length : 0;
    insets.trailing = edges.has(Edge::trailing) ? length : 0;
    return padding(insets);
}

View View::padding(const EdgeInsets& insets) const
{
    return View(std::make_shared<PaddingNode>(m_node, insets));
}

View View::fixedSize(bool horizontal, bool vertical) const
{
    return View(std::make_shared<FixedSizeNode>(m_node, horizontal, vertical));
}

View View::layoutPriority(double priority) const
{
    return View(std::make_shared<PriorityNode>(m_node, priority));
}

View View::offset(double x, double y) const
{
    return View(std::make_shared<OffsetNode>(m_node, QPointF(x, y)));
}

View View::shrinkToFit() const
{
    return View(std::make_shared<ShrinkToFitNode>(m_node));
}

// The rule is evaluated from the child's Measured at layout time; vertical selects whether v or h
// names the replaced guide.
View View::alignmentGuide(VAlign guide, std::function<double(const Dimensions&)> value) const
{
    GuideRule rule;
    rule.vertical = true;
    rule.v = guide;
    rule.compute = [value = std::move(value)](const Measured& m) { return value(dimensionsOf(m)); };
    return View(std::make_shared<GuideNode>(m_node, std::move(rule)));
}

View View::alignmentGuide(HAlign guide, std::function<double(const Dimensions&)> value) const
{
    GuideRule rule;
    rule.vertical = false;
    rule.h = guide;
    rule.compute = [value = std::move(value)](const Measured& m) { return value(dimensionsOf(m)); };
    return View(std::make_shared<GuideNode>(m_node, std::move(rule)));
}

View View::aspectRatio(std::optional<double> ratio, ContentMode mode) const
{
    return View(std::make_shared<AspectRatioNode>(m_node, ratio, mode));
}

View View::overlay(const View& view, Alignment alignment) const
{
    return View(std::make_shared<LayeredNode>(m_node, view.node(), alignment, true));
}

View View::background(const View& view, Alignment alignment) const
{
    return View(std::make_shared<LayeredNode>(m_node, view.node(), alignment, false));
}

View View::background(const Paint& paint) const
{
    return background(Fill(paint));
}

View View::shadow(QColor color, double radius, double x, double y) const
{
    // A clear shadow draws nothing; skipping it keeps such views free of layers.
    if (color.alpha() == 0)
        return *this;
    return effect(*this, [=](const QRectF&) { return std::make_unique<ShadowGroup>(color, radius, QPointF(x, y)); });
}

// Opacity of 1 or more adds no layer and returns the view unchanged.
View View::opacity(double opacity) const
{
    if (opacity >= 1)
        return *this;
    return effect(*this, [=](const QRectF&) { return std::make_unique<OpacityGroup>(opacity); });
}

View View::scaleEffect(double scale, UnitPoint anchor) const
{
    return scaleEffect(scale, scale, anchor);
}

// QTransform composes left to right, so points are moved by −anchor, scaled, then moved back,
// leaving the anchor fixed: with anchor (100, 50) and sx 2, the point (110, 50) goes to (10, 0),
// then (20, 0), then (120, 50).
View View::scaleEffect(double sx, double sy, UnitPoint anchor) const
{
    return effect(*this, [=](const QRectF& rect) {
        const QPointF a = anchor.in(rect);
        QTransform t = QTransform::fromTranslate(-a.x(), -a.y()) * QTransform::fromScale(sx, sy)
            * QTransform::fromTranslate(a.x(), a.y());
        return std::make_unique<TransformGroup>(t);
    });
}

// Same composition as scaleEffect, so the rotation turns about the anchor point of the laid-out
// rectangle.
View View::rotationEffect(double degrees, UnitPoint anchor) const
{
    return effect(*this, [=](const QRectF& rect) {
        const QPointF a = anchor.in(rect);
        QTransform r;
        r.rotate(degrees);
        QTransform t = QTransform::fromTranslate(-a.x(), -a.y()) * r * QTransform::fromTranslate(a.x(), a.y());
        return std::make_unique<TransformGroup>(t);
    });
}

// The clip path is the view's own laid-out rectangle.
View View::clipped(bool antialiased) const
{
    return effect(*this, [=](const QRectF& rect) {
        QPainterPath path;
        path.addRect(rect);
        return std::make_unique<ClipGroup>(path, antialiased, true);
    });
}

// The Shape is copied into the lambda and asked for its path only when the rectangle is known, so
// the clip follows the final frame.
View View::clipShape(const Shape& shape, bool antialiased) const
{
    return effect(
        *this, [=](const QRectF& rect) { return std::make_unique<ClipGroup>(shape.path(rect), antialiased, false); });
}

// A zero amount adds no layer and returns the view unchanged.
View View::brightness(double amount) const
{
    if (amount == 0)
        return *this;
    return effect(*this, [=](const QRectF&) { return std::make_unique<BrightnessGroup>(amount); });
}

// The blur group also receives the laid-out rectangle, which it needs along with the opaque flag.
View View::blur(double radius, bool opaque) const
{
    return effect(*this, [=](const QRectF& rect) { return std::make_unique<BlurGroup>(radius, opaque, rect); });
}

// Every typed environment modifier below is a thin wrapper over this, so each call adds exactly
// one EnvNode around the current node.
View View::transformEnvironment(std::function<Environment(const Environment&)> change) const
{
    return View(std::make_shared<EnvNode>(m_node, std::move(change)));
}

View View::font(const Font& font) const
{
    return transformEnvironment([font](const Environment& e) { return e.withFont(font); });
}

View View::foreground(const Paint& paint) const
{
    return transformEnvironment([paint](const Environment& e) { return e.withForeground(paint); });
}

View View::lineLimit(int lines) const
{
    return transformEnvironment([lines](const Environment& e) { return e.withLineLimit(lines); });
}

View View::truncationMode(TruncationMode mode) const
{
    return transformEnvironment([mode](const Environment& e) { return e.withTruncationMode(mode); });
}

View View::minimumScaleFactor(double factor) const
{
    return transformEnvironment([factor](const Environment& e) { return e.withMinimumScaleFactor(factor); });
}

View View::multilineTextAlignment(HAlign alignment) const
{
    return transformEnvironment([alignment](const Environment& e) { return e.withMultilineTextAlignment(alignment); });
}

View View::textCase(TextCase textCase) const
{
    return transformEnvironment([textCase](const Environment& e) { return e.withTextCase(textCase); });
}

View View::colorScheme(ColorScheme scheme) const
{
    return transformEnvironment([scheme](const Environment& e) { return e.withColorScheme(scheme); });
}

View View::tag(const QString& tag) const
{
    return View(std::make_shared<TagNode>(m_node, tag));
}

// ---------------------------------------------------------------------------------------

View VStack(HAlign alignment, std::optional<double> spacing, std::vector<View> children)
{
    // VStack fills the horizontal alignment slot and passes VAlign::center for the other; HStack
    // does the reverse. A missing spacing is passed on as nullopt for StackNode to resolve.
    return View(std::make_shared<StackNode>(Axis::vertical, alignment, VAlign::center, spacing, nodesOf(children)));
}

View VStack(HAlign alignment, std::vector<View> children)
{
    return VStack(alignment, std::nullopt, std::move(children));
}

View VStack(std::vector<View> children)
{
    return VStack(HAlign::center, std::nullopt, std::move(children));
}

View HStack(VAlign alignment, std::optional<double> spacing, std::vector<View> children)
{
    return View(std::make_shared<StackNode>(Axis::horizontal, HAlign::center, alignment, spacing, nodesOf(children)));
}

View HStack(VAlign alignment, std::vector<View> children)
{
    return HStack(alignment, std::nullopt, std::move(children));
}

View HStack(std::vector<View> children)
{
    return HStack(VAlign::center, std::nullopt, std::move(children));
}

View ZStack(Alignment alignment, std::vector<View> children)
{
    return View(std::make_shared<ZStackNode>(alignment, nodesOf(children)));
}

View ZStack(std::vector<View> children)
{
    return ZStack(Alignment::center(), std::move(children));
}

View Spacer(std::optional<double> minLength)
{
    return View(std::make_shared<SpacerNode>(minLength));
}

View Empty()
{
    return View();
}

// A filled Rectangle, so it takes whatever space the shape is offered.
View Fill(const Paint& paint)
{
    return Rectangle().fill(paint);
}

// No axis means both tests apply; Axis::horizontal checks only the width and Axis::vertical only
// the height.
View FirstThatFits(std::vector<View> options, std::optional<Axis> axis)
{
    const bool horizontal = !axis || *axis == Axis::horizontal;
    const bool vertical = !axis || *axis == Axis::vertical;
    return View(std::make_shared<FirstThatFitsNode>(nodesOf(options), horizontal, vertical));
}

View SizeReader(std::function<View(QSizeF size)> build)
{
    // build runs with the size the node supplies, and its View is reduced to a node on each call.
    return View(std::make_shared<SizeReaderNode>([build = std::move(build)](QSizeF s) { return build(s).node(); }));
}

View EnvironmentReader(std::function<View(const Environment& env)> build)
{
    return View(
        std::make_shared<EnvReaderNode>([build = std::move(build)](const Environment& e) { return build(e).node(); }));
}

// The draw function is moved into one shared_ptr, so every CanvasItem made by later layouts shares
// it instead of copying the std::function; the environment argument is ignored.
View Canvas(std::function<void(QPainter& painter, QSizeF size)> draw)
{
    auto shared = std::make_shared<const std::function<void(QPainter&, QSizeF)>>(std::move(draw));
    return View(std::make_shared<LeafNode>(
        [shared](const QRectF& rect, const Environment&) { return std::make_unique<CanvasItem>(rect, shared); }));
}

} // namespace korvel::layout
