#pragma once

// Internal to the layout engine: the node tree behind View, the per-pass context and
// the paint tree a placed layout turns into.

#include "TessiroKorvel/cards/layout/Environment.h"
#include "TessiroKorvel/cards/layout/Geometry.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace korvel::layout::detail {

// A size with the alignment guides a child states for itself; guides not stated take
// their implicit values (top 0, centre half, bottom and both baselines the full height).
struct Measured
{
    QSizeF size { 0, 0 };
    std::array<std::optional<double>, 5> v {};
    std::array<std::optional<double>, 3> h {};

    std::optional<double> stated(VAlign a) const { return v[size_t(a)]; }
    std::optional<double> stated(HAlign a) const { return h[size_t(a)]; }
    double guide(VAlign a) const;
    double guide(HAlign a) const;
    // Guides moved by (dx, dy), as seen by a parent that places this at that offset.
    Measured shifted(double dx, double dy, QSizeF newSize) const;
};

class PaintGroup;
class Ctx;
class SpacerNode;

class Node
{
public:
    virtual ~Node() = default;

    Measured measure(const ProposedSize& p, Ctx& ctx) const;
    // Places this node with its top-left corner at `origin`, sized as measure(p) says.
    void place(QPointF origin, const ProposedSize& p, Ctx& ctx, PaintGroup& out) const;

    virtual double layoutPriority() const { return 0; }
    // Empty nodes take no room and no spacing in stacks.
    virtual bool isEmpty() const { return false; }
    virtual const SpacerNode* asSpacer() const { return nullptr; }
    // A stack places its spacers itself; this lets tags around a spacer see its frame.
    virtual void placeSpacer(const QRectF&, Ctx&) const { }

protected:
    virtual Measured doMeasure(const ProposedSize& p, Ctx& ctx) const = 0;
    virtual void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const = 0;
};

using NodePtr = std::shared_ptr<const Node>;

// ---------------------------------------------------------------------------------------
// Paint tree

class PaintItem
{
public:
    virtual ~PaintItem() = default;
    virtual void paint(QPainter& p) const = 0;
    // What this item may touch, in layout coordinates.
    virtual QRectF bounds() const = 0;
    // Paints every pixel of `area` opaquely, so what was there before cannot show.
    virtual bool covers(const QRectF&) const { return false; }
};

class PaintGroup : public PaintItem
{
public:
    void add(std::unique_ptr<PaintItem> item) { m_items.push_back(std::move(item)); }
    template <typename G, typename... Args> G& addGroup(Args&&... args)
    {
        auto g = std::make_unique<G>(std::forward<Args>(args)...);
        G& ref = *g;
        m_items.push_back(std::move(g));
        return ref;
    }
    void paint(QPainter& p) const override { paintItems(p); }
    QRectF bounds() const override;
    bool covers(const QRectF& area) const override;

protected:
    void paintItems(QPainter& p) const;
    size_t itemCount() const { return m_items.size(); }

private:
    std::vector<std::unique_ptr<PaintItem>> m_items;
};

// Paints `draw` into a transparent layer covering `bounds` (layout coordinates) plus
// `marginPx` device pixels, at the painter's resolution. Empty when nothing is visible.
// `grow` widens the layer beyond `bounds` (room for a blur to spread), `reach` is how
// far outside the visible area content still matters; both in device pixels. `scale`
// below 1 paints the layer at a fraction of the device resolution.
struct Layer
{
    QImage image;
    QRectF deviceRect; // where the layer goes, in device pixels
    QTransform transform; // layout coordinates to layer pixels
    bool isNull() const { return image.isNull(); }
};
Layer paintLayer(QPainter& p, const QRectF& bounds, double grow, double reach, double scale,
    const std::function<void(QPainter&)>& draw);
void drawLayer(QPainter& p, const Layer& layer, QPointF deviceOffset = {});
// Device pixels per layout unit along the painter's axes (its scale).
double deviceScale(const QPainter& p);
// The part of the painter's device its clip leaves open, in device pixels.
QRectF visibleDeviceRect(const QPainter& p);

// ---------------------------------------------------------------------------------------
// One layout pass

class Ctx
{
public:
    explicit Ctx(const Environment& env)
        : m_env(env)
    {
    }

    const Environment& env() const { return m_env; }

    // Switches the environment for the lifetime of the scope.
    class EnvScope
    {
    public:
        EnvScope(Ctx& ctx, const Environment& env)
            : m_ctx(ctx)
            , m_saved(ctx.m_env)
        {
            ctx.m_env = env;
        }
        ~EnvScope() { m_ctx.m_env = m_saved; }

    private:
        Ctx& m_ctx;
        Environment m_saved;
    };

    // The environment a modifier makes of the current one, made once per pass so that
    // caches keyed on its identity stay hits.
    const Environment& derived(const Node* node, const std::function<Environment(const Environment&)>& make);

    // Content a builder node makes for this environment (and size), built once per pass.
    NodePtr built(const Node* node, double w, double h, const std::function<NodePtr()>& make);

    struct Key
    {
        const void* node;
        const void* env;
        double w;
        double h;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key& k) const;
    };
    static Key key(const void* node, const Environment& env, const ProposedSize& p);

    std::unordered_map<Key, Measured, KeyHash> measures;
    // Per-node data kept beside a measurement (a text's lines), by the same key.
    std::unordered_map<Key, std::shared_ptr<const void>, KeyHash> extras;
    std::vector<std::pair<QString, QRectF>> tags;
    struct TextLine
    {
        QString text;
        QRectF frame;
        double fontSize;
    };
    std::vector<TextLine> texts;

private:
    Environment m_env;
    std::unordered_map<Key, Environment, KeyHash> m_derived;
    std::unordered_map<Key, NodePtr, KeyHash> m_built;
};

// ---------------------------------------------------------------------------------------
// Node kinds

struct ChildAlloc
{
    ProposedSize proposal;
    Measured measured;
};

class EmptyNode final : public Node
{
public:
    bool isEmpty() const override { return true; }

protected:
    Measured doMeasure(const ProposedSize&, Ctx&) const override { return {}; }
    void doPlace(const QRectF&, const ProposedSize&, const Measured&, Ctx&, PaintGroup&) const override { }
};

class SpacerNode final : public Node
{
public:
    explicit SpacerNode(std::optional<double> minLength)
        : m_min(minLength.value_or(defaultSpacing))
    {
    }
    const SpacerNode* asSpacer() const override { return this; }
    double minLength() const { return m_min; }
    // Size inside a stack running along `axis`.
    QSizeF sizeAlong(Axis axis, const ProposedSize& p) const;

protected:
    Measured doMeasure(const ProposedSize& p, Ctx&) const override;
    void doPlace(const QRectF&, const ProposedSize&, const Measured&, Ctx&, PaintGroup&) const override { }

private:
    double m_min;
};

class StackNode final : public Node
{
public:
    StackNode(Axis axis, HAlign h, VAlign v, std::optional<double> spacing, std::vector<NodePtr> children);

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override;
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    struct Arranged
    {
        std::vector<ChildAlloc> children;
        std::vector<QPointF> offsets;
        Measured measured;
    };
    Arranged arrange(const ProposedSize& p, Ctx& ctx) const;
    Measured childMeasure(size_t i, const ProposedSize& p, Ctx& ctx) const;

    Axis m_axis;
    HAlign m_h;
    VAlign m_v;
    double m_spacing;
    std::vector<NodePtr> m_children;
};

class ZStackNode final : public Node
{
public:
    ZStackNode(Alignment a, std::vector<NodePtr> children);

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override;
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    Alignment m_alignment;
    std::vector<NodePtr> m_children;
};

// A modifier: one child, whose layout priority it keeps.
class ModifierNode : public Node
{
public:
    explicit ModifierNode(NodePtr child)
        : m_child(std::move(child))
    {
    }
    double layoutPriority() const override { return m_child->layoutPriority(); }

protected:
    NodePtr m_child;
};

// A modifier that measures and places its child as it is offered; kinds change only
// the step they add to.
class PassThroughNode : public ModifierNode
{
public:
    using ModifierNode::ModifierNode;

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override { return m_child->measure(p, ctx); }
    void doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const override
    {
        m_child->place(rect.topLeft(), p, ctx, out);
    }
};

// A pass-through that stacks see through: around an empty view it is empty, around a
// spacer it is that spacer.
class TransparentNode : public PassThroughNode
{
public:
    using PassThroughNode::PassThroughNode;
    bool isEmpty() const override { return m_child->isEmpty(); }
    const SpacerNode* asSpacer() const override { return m_child->asSpacer(); }
    void placeSpacer(const QRectF& rect, Ctx& ctx) const override { m_child->placeSpacer(rect, ctx); }
};

// A frame proposes its child a size, takes a size of its own from the child's and
// places the child in it on the alignment guides.
class FramingNode : public ModifierNode
{
public:
    FramingNode(NodePtr child, Alignment a)
        : ModifierNode(std::move(child))
        , m_alignment(a)
    {
    }

protected:
    virtual ProposedSize childProposal(const ProposedSize& p) const = 0;
    virtual QSizeF frameSize(QSizeF child, const ProposedSize& p) const = 0;

    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const final;
    void doPlace(const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const final;

private:
    Alignment m_alignment;
};

// Fixed frame: `width`/`height` replace the proposal and the size on their axis.
class FrameNode final : public FramingNode
{
public:
    FrameNode(NodePtr child, std::optional<double> w, std::optional<double> h, Alignment a);

protected:
    ProposedSize childProposal(const ProposedSize& p) const override;
    QSizeF frameSize(QSizeF child, const ProposedSize& p) const override;

private:
    std::optional<double> m_w;
    std::optional<double> m_h;
};

class FlexFrameNode final : public FramingNode
{
public:
    FlexFrameNode(NodePtr child, const FlexFrame& f)
        : FramingNode(std::move(child), f.alignment)
        , m_f(f)
    {
    }

protected:
    ProposedSize childProposal(const ProposedSize& p) const override;
    QSizeF frameSize(QSizeF child, const ProposedSize& p) const override;

private:
    FlexFrame m_f;
};

class PaddingNode final : public ModifierNode
{
public:
    PaddingNode(NodePtr child, EdgeInsets insets)
        : ModifierNode(std::move(child))
        , m_insets(insets)
    {
    }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override;
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    ProposedSize inner(const ProposedSize& p) const;

    EdgeInsets m_insets;
};

class FixedSizeNode final : public ModifierNode
{
public:
    FixedSizeNode(NodePtr child, bool h, bool v)
        : ModifierNode(std::move(child))
        , m_h(h)
        , m_v(v)
    {
    }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override;
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    ProposedSize inner(const ProposedSize& p) const;

    bool m_h;
    bool m_v;
};

class PriorityNode final : public PassThroughNode
{
public:
    PriorityNode(NodePtr child, double priority)
        : PassThroughNode(std::move(child))
        , m_priority(priority)
    {
    }
    double layoutPriority() const override { return m_priority; }

private:
    double m_priority;
};

class OffsetNode final : public PassThroughNode
{
public:
    OffsetNode(NodePtr child, QPointF offset)
        : PassThroughNode(std::move(child))
        , m_offset(offset)
    {
    }

protected:
    void doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const override
    {
        m_child->place(rect.topLeft() + m_offset, p, ctx, out);
    }

private:
    QPointF m_offset;
};

struct GuideRule
{
    bool vertical = true;
    VAlign v = VAlign::top;
    HAlign h = HAlign::leading;
    std::function<double(const Measured&)> compute;
};

class GuideNode final : public PassThroughNode
{
public:
    GuideNode(NodePtr child, GuideRule rule)
        : PassThroughNode(std::move(child))
        , m_rule(std::move(rule))
    {
    }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override;

private:
    GuideRule m_rule;
};

class TagNode final : public TransparentNode
{
public:
    TagNode(NodePtr child, QString tag)
        : TransparentNode(std::move(child))
        , m_tag(std::move(tag))
    {
    }
    void placeSpacer(const QRectF& rect, Ctx& ctx) const override
    {
        ctx.tags.emplace_back(m_tag, rect);
        TransparentNode::placeSpacer(rect, ctx);
    }

protected:
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    QString m_tag;
};

// A secondary view laid over or under a primary one, proposed the primary's size.
class LayeredNode final : public Node
{
public:
    LayeredNode(NodePtr primary, NodePtr secondary, Alignment a, bool over)
        : m_primary(std::move(primary))
        , m_secondary(std::move(secondary))
        , m_alignment(a)
        , m_over(over)
    {
    }
    double layoutPriority() const override { return m_primary->layoutPriority(); }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override { return m_primary->measure(p, ctx); }
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    NodePtr m_primary;
    NodePtr m_secondary;
    Alignment m_alignment;
    bool m_over;
};

class AspectRatioNode final : public Node
{
public:
    AspectRatioNode(NodePtr child, std::optional<double> ratio, ContentMode mode)
        : m_child(std::move(child))
        , m_ratio(ratio)
        , m_mode(mode)
    {
    }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override;
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    QSizeF target(const ProposedSize& p, Ctx& ctx) const;

    NodePtr m_child;
    std::optional<double> m_ratio;
    ContentMode m_mode;
};

class FirstThatFitsNode final : public Node
{
public:
    FirstThatFitsNode(std::vector<NodePtr> options, bool horizontal, bool vertical)
        : m_options(std::move(options))
        , m_horizontal(horizontal)
        , m_vertical(vertical)
    {
    }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override;
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    const Node* choose(const ProposedSize& p, Ctx& ctx) const;

    std::vector<NodePtr> m_options;
    bool m_horizontal;
    bool m_vertical;
};

class SizeReaderNode final : public Node
{
public:
    using Builder = std::function<NodePtr(QSizeF)>;
    explicit SizeReaderNode(Builder build)
        : m_build(std::move(build))
    {
    }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx&) const override;
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    Builder m_build;
};

class EnvReaderNode final : public Node
{
public:
    using Builder = std::function<NodePtr(const Environment&)>;
    explicit EnvReaderNode(Builder build)
        : m_build(std::move(build))
    {
    }
    double layoutPriority() const override { return 0; }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override { return content(ctx)->measure(p, ctx); }
    void doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const override
    {
        content(ctx)->place(rect.topLeft(), p, ctx, out);
    }

private:
    NodePtr content(Ctx& ctx) const;
    Builder m_build;
};

class EnvNode final : public TransparentNode
{
public:
    using Change = std::function<Environment(const Environment&)>;
    EnvNode(NodePtr child, Change change)
        : TransparentNode(std::move(child))
        , m_change(std::move(change))
    {
    }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override;
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    Change m_change;
};

// Drawing-only modifiers: the child lays out as usual and its paint is wrapped in a
// group that applies the effect.
// Lays its child out as offered while it fits the offered height; a child that needs
// more is laid out in a proportionally larger size and drawn scaled down into the
// offered one, with its tags and text lines reported where they are drawn.
class ShrinkToFitNode final : public ModifierNode
{
public:
    using ModifierNode::ModifierNode;

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override;
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    // The scale that fits the child into `p`, 1 when it fits as it is.
    double scaleFor(const ProposedSize& p, Ctx& ctx) const;
};

class EffectNode final : public PassThroughNode
{
public:
    using MakeGroup = std::function<std::unique_ptr<PaintGroup>(const QRectF& rect)>;
    EffectNode(NodePtr child, MakeGroup make)
        : PassThroughNode(std::move(child))
        , m_make(std::move(make))
    {
    }

protected:
    void doPlace(
        const QRectF& rect, const ProposedSize& p, const Measured& m, Ctx& ctx, PaintGroup& out) const override;

private:
    MakeGroup m_make;
};

// A leaf that fills the space it is offered (shapes, colours, canvases, resizable pictures).
class LeafNode : public Node
{
public:
    using Painter = std::function<std::unique_ptr<PaintItem>(const QRectF& rect, const Environment& env)>;
    // `ideal` is the size taken for an unspecified proposal; null means 10 points.
    LeafNode(Painter painter, std::optional<QSizeF> ideal = {}, bool flexible = true)
        : m_painter(std::move(painter))
        , m_ideal(ideal)
        , m_flexible(flexible)
    {
    }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx&) const override;
    void doPlace(const QRectF& rect, const ProposedSize&, const Measured&, Ctx& ctx, PaintGroup& out) const override;

private:
    Painter m_painter;
    std::optional<QSizeF> m_ideal;
    bool m_flexible;
};

// Where `child` goes inside a box of `outer` size so that their guides for `a` meet;
// the box uses its implicit guides.
QPointF alignedOrigin(QSizeF outer, const Measured& child, Alignment a);

} // namespace korvel::layout::detail
