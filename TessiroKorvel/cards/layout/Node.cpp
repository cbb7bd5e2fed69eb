/*
 * Supplies the machinery beneath every node: default and shifted alignment guides for Measured
 * results, the cached measure entry point, placing, paint group traversal, and the context's
 * caches. Node::measure cleans the proposal and looks up a key made of node, environment identity
 * and proposal before calling doMeasure. The measure and place passes therefore run doMeasure once
 * per node, environment and distinct proposal. Node::place measures again, normally a cache hit,
 * to size the rect it passes to doPlace. Derived environments and built content are cached the
 * same way, so their identities stay stable between passes.
 */
#include "TessiroKorvel/cards/layout/Node.h"

#include <cmath>

namespace korvel::layout::detail {

double Measured::guide(VAlign a) const
{
    if (auto s = stated(a))
        return *s;
    switch (a) {
    case VAlign::top:
        return 0;
    case VAlign::center:
        return size.height() / 2;
    case VAlign::bottom:
    // Unstated text baselines fall back to the bottom edge.
    case VAlign::firstTextBaseline:
    case VAlign::lastTextBaseline:
        return size.height();
    }
    // Reached only for values outside the enum.
    return 0;
}

double Measured::guide(HAlign a) const
{
    if (auto s = stated(a))
        return *s;
    switch (a) {
    case HAlign::leading:
        return 0;
    case HAlign::center:
        return size.width() / 2;
    case HAlign::trailing:
        return size.width();
    }
    return 0;
}

Measured Measured::shifted(double dx, double dy, QSizeF newSize) const
{
    Measured m;
    m.size = newSize;
    // Stated guides move by the offset and unstated ones stay unstated; the size is replaced, not
    // shifted.
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i])
            m.v[i] = *v[i] + dy;
    for (size_t i = 0; i < h.size(); ++i)
        if (h[i])
            m.h[i] = *h[i] + dx;
    return m;
}

namespace {

// Negative or NaN proposals are treated as zero; an unspecified one is kept apart.
ProposedSize sanitized(const ProposedSize& p)
{
    auto fix = [](std::optional<double> v) -> std::optional<double> {
        if (!v)
            return v;
        // Infinity passes through as an unbounded offer; NaN and negatives become 0.
        if (std::isnan(*v) || *v < 0)
            return 0.0;
        return v;
    };
    return { fix(p.width), fix(p.height) };
}

} // namespace

Measured Node::measure(const ProposedSize& proposal, Ctx& ctx) const
{
    const ProposedSize p = sanitized(proposal);
    // The environment enters the key by identity, not by value.
    const Ctx::Key k = Ctx::key(this, ctx.env(), p);
    auto it = ctx.measures.find(k);
    if (it != ctx.measures.end())
        return it->second;
    Measured m = doMeasure(p, ctx);
    ctx.measures.emplace(k, m);
    return m;
}

void Node::place(QPointF origin, const ProposedSize& proposal, Ctx& ctx, PaintGroup& out) const
{
    const ProposedSize p = sanitized(proposal);
    const Measured m = measure(p, ctx);
    // The rect's size is always the measured size at that proposal.
    doPlace(QRectF(origin, m.size), p, m, ctx, out);
}

QRectF PaintGroup::bounds() const
{
    QRectF r;
    for (const auto& item : m_items)
        r = r.united(item->bounds());
    return r;
}

bool PaintGroup::covers(const QRectF& area) const
{
    // Only the first item, the bottom-most painted, is asked; an empty group covers nothing.
    return !m_items.empty() && m_items.front()->covers(area);
}

void PaintGroup::paintItems(QPainter& p) const
{
    for (const auto& item : m_items)
        item->paint(p);
}

size_t Ctx::KeyHash::operator()(const Key& k) const
{
    size_t h = std::hash<const void*>()(k.node);
    // A boost-style hash combine that mixes each field into the running value.
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(k.env));
    mix(std::hash<double>()(k.w));
    mix(std::hash<double>()(k.h));
    return h;
}

Ctx::Key Ctx::key(const void* node, const Environment& env, const ProposedSize& p)
{
    // Proposals are never negative, so -1 marks an unspecified one.
    return { node, env.identity(), p.width.value_or(-1), p.height.value_or(-1) };
}

const Environment& Ctx::derived(const Node* node, const std::function<Environment(const Environment&)>& make)
{
    // Keyed with zero sizes in a map separate from measures, so one entry serves each node and
    // parent environment.
    const Key k { node, m_env.identity(), 0, 0 };
    auto it = m_derived.find(k);
    if (it == m_derived.end())
        it = m_derived.emplace(k, make(m_env)).first;
    return it->second;
}

NodePtr Ctx::built(const Node* node, double w, double h, const std::function<NodePtr()>& make)
{
    const Key k { node, m_env.identity(), w, h };
    auto it = m_built.find(k);
    if (it == m_built.end()) {
        NodePtr n = make();
        // A null build becomes an EmptyNode, so callers can always place the result.
        if (!n)
            n = std::make_shared<EmptyNode>();
        it = m_built.emplace(k, std::move(n)).first;
    }
    return it->second;
}

QPointF alignedOrigin(QSizeF outer, const Measured& child, Alignment a)
{
    Measured box;
    box.size = outer;
    // Lines up the guides of the outer box and the child. Centring a child 40 wide in 100 gives x
    // = 50 − 20 = 30.
    return { box.guide(a.h) - child.guide(a.h), box.guide(a.v) - child.guide(a.v) };
}

} // namespace korvel::layout::detail
