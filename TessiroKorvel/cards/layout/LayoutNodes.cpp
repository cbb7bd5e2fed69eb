/*
 * Implements measuring and placing for each container and modifier node. For a proposed size,
 * measure gives back a size and any alignment guides the node states. place repeats the same
 * decisions to pass origins and proposals down and to emit paint items. Containers therefore
 * compute their arrangement in one helper called from both doMeasure and doPlace, and rely on
 * Node::measure's cache to make the repeat cheap. Tags and text lines are appended to the shared
 * context while placing, and a node that rescales its content afterwards remaps the entries its
 * child added.
 */
#include "TessiroKorvel/cards/layout/Node.h"

#include "TessiroKorvel/cards/layout/Effects.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvel::layout::detail {

namespace {

// Slack on size comparisons, so a size that equals the offer up to floating error still counts as
// fitting.
constexpr double fitTolerance = 1e-6;
// Below this a card would be unreadable; what still does not fit then overflows.
constexpr double minimumShrink = 0.5;

double majorOf(Axis a, QSizeF s)
{
    return a == Axis::horizontal ? s.width() : s.height();
}
double minorOf(Axis a, QSizeF s)
{
    return a == Axis::horizontal ? s.height() : s.width();
}

// Builds a proposal from lengths along and across the stack; on the vertical axis, major 30 and
// minor 100 give width 100 and height 30.
ProposedSize make(Axis a, std::optional<double> major, std::optional<double> minor)
{
    return a == Axis::horizontal ? ProposedSize { major, minor } : ProposedSize { minor, major };
}

// Subtraction that keeps an infinite budget infinite.
double less(double budget, double amount)
{
    // less(inf, 20) stays inf, so an unbounded offer stays unbounded after spacing or insets are
    // taken from it.
    if (std::isinf(budget))
        return budget;
    return budget - amount;
}

std::optional<double> inset(std::optional<double> v, double amount)
{
    if (!v)
        return v;
    // The inset offer never goes negative: an offer of 10 with 16 of insets gives 0. An
    // unspecified offer stays unspecified.
    return std::max(0.0, less(*v, amount));
}

// The text baselines of children side by side or over one another: the highest first
// baseline and the lowest last one.
struct Baselines
{
    std::optional<double> first;
    std::optional<double> last;

    // A child whose top edge is at `y`.
    void add(const Measured& m, double y)
    {
        // first keeps the smallest y, the highest on the card; children that state no baseline are
        // skipped.
        if (auto b = m.stated(VAlign::firstTextBaseline))
            first = std::min(first.value_or(infinity), y + *b);
        if (auto b = m.stated(VAlign::lastTextBaseline))
            last = std::max(last.value_or(-infinity), y + *b);
    }

    void stateIn(Measured& m) const
    {
        // Both values are written even when absent, which clears any baseline the target held.
        m.v[size_t(VAlign::firstTextBaseline)] = first;
        m.v[size_t(VAlign::lastTextBaseline)] = last;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------

QSizeF SpacerNode::sizeAlong(Axis axis, const ProposedSize& p) const
{
    const std::optional<double> major = p.along(axis);
    // Inside a stack a spacer is at least its minimum along the axis and zero across it; with no
    // offer it takes just the minimum.
    const double length = major ? std::max(m_min, *major) : m_min;
    return axis == Axis::horizontal ? QSizeF(length, 0) : QSizeF(0, length);
}

Measured SpacerNode::doMeasure(const ProposedSize& p, Ctx&) const
{
    // Outside a stack a spacer stretches both ways.
    Measured m;
    // Example: a minimum of 8 and a proposal of (unspecified, 40) give 8×40.
    m.size = QSizeF(std::max(m_min, p.width.value_or(m_min)), std::max(m_min, p.height.value_or(m_min)));
    return m;
}

// ---------------------------------------------------------------------------------------

StackNode::StackNode(Axis axis, HAlign h, VAlign v, std::optional<double> spacing, std::vector<NodePtr> children)
    : m_axis(axis)
    , m_h(h)
    , m_v(v)
    , m_spacing(spacing.value_or(defaultSpacing))
{
    // Null and empty children are dropped here, so they take neither space nor spacing.
    for (NodePtr& c : children)
        if (c && !c->isEmpty())
            m_children.push_back(std::move(c));
}

Measured StackNode::childMeasure(size_t i, const ProposedSize& p, Ctx& ctx) const
{
    // Spacers bypass Node::measure, so they get no cross extent and no cache entry.
    if (const SpacerNode* s = m_children[i]->asSpacer()) {
        Measured m;
        m.size = s->sizeAlong(m_axis, p);
        return m;
    }
    return m_children[i]->measure(p, ctx);
}

StackNode::Arranged StackNode::arrange(const ProposedSize& p, Ctx& ctx) const
{
    Arranged out;
    const size_t n = m_children.size();
    out.children.resize(n);
    out.offsets.resize(n);
    if (n == 0)
        return out;

    const Axis minorAxis = m_axis == Axis::horizontal ? Axis::vertical : Axis::horizontal;
    const std::optional<double> minorP = p.along(minorAxis);
    const std::optional<double> majorP = p.along(m_axis);
    // n is at least 1 here, so n - 1 cannot wrap.
    const double spacingTotal = m_spacing * double(n - 1);

    // With no length along the axis, each child takes its ideal length.
    if (!majorP) {
        for (size_t i = 0; i < n; ++i) {
            out.children[i].proposal = make(m_axis, std::nullopt, minorP);
            out.children[i].measured = childMeasure(i, out.children[i].proposal, ctx);
        }
    } else {
        // The least flexible children are sized first; spacers yield to every other
        // child and take what is left, keeping their minimum length.
        std::vector<double> minLen(n), flex(n);
        for (size_t i = 0; i < n; ++i) {
            if (const SpacerNode* s = m_children[i]->asSpacer()) {
                minLen[i] = s->minLength();
                flex[i] = infinity;
                continue;
            }
            // Each child is probed at 0 and at infinity. A child with a minimum of 20 and an ideal
            // of 120 gets flex 100; an infinite minimum counts as flex 0.
            const double lo = majorOf(m_axis, childMeasure(i, make(m_axis, 0.0, minorP), ctx).size);
            const double hi = majorOf(m_axis, childMeasure(i, make(m_axis, infinity, minorP), ctx).size);
            minLen[i] = lo;
            flex[i] = std::isinf(lo) ? 0 : hi - lo;
        }
        std::vector<double> priorities;
        for (const NodePtr& c : m_children)
            priorities.push_back(c->layoutPriority());
        // Distinct priorities, highest first; each level is served before the lower ones.
        std::vector<double> levels = priorities;
        std::sort(levels.begin(), levels.end(), std::greater<>());
        levels.erase(std::unique(levels.begin(), levels.end()), levels.end());

        // Example: an offer of 300 with three children and spacing 8 leaves 284 to share.
        double remaining = std::max(0.0, less(*majorP, spacingTotal));
        for (double level : levels) {
            std::vector<size_t> group;
            double lowerMin = 0;
            for (size_t i = 0; i < n; ++i) {
                if (priorities[i] == level)
                    group.push_back(i);
                else if (priorities[i] < level)
                    lowerMin += minLen[i];
            }
            // Non-spacers come first, then ascending flex; the sort is stable, so ties keep their
            // child order.
            std::stable_sort(group.begin(), group.end(), [&](size_t a, size_t b) {
                const bool sa = m_children[a]->asSpacer() != nullptr;
                const bool sb = m_children[b]->asSpacer() != nullptr;
                if (sa != sb)
                    return !sa;
                return flex[a] < flex[b];
            });
            double available = less(remaining, lowerMin);
            size_t othersLeft = 0, spacersLeft = 0;
            double spacerMin = 0;
            for (size_t i : group) {
                if (m_children[i]->asSpacer()) {
                    ++spacersLeft;
                    spacerMin += minLen[i];
                } else {
                    ++othersLeft;
                }
            }
            double used = 0;
            for (size_t i : group) {
                double share;
                if (m_children[i]->asSpacer()) {
                    // Each spacer takes an equal split of whatever the others left.
                    share = available / double(spacersLeft--);
                    spacerMin -= minLen[i];
                } else {
                    // Others hold back the spacers' minimums. With 200 available, two texts and
                    // one spacer of minimum 10, the first text is offered 95. If it takes 60, the
                    // second is offered 130, and the spacer gets the rest.
                    share = less(available, spacerMin) / double(othersLeft--);
                }
                // A negative or NaN share is offered as zero.
                if (!(share >= 0))
                    share = 0;
                out.children[i].proposal = make(m_axis, share, minorP);
                out.children[i].measured = childMeasure(i, out.children[i].proposal, ctx);
                const double taken = majorOf(m_axis, out.children[i].measured.size);
                available = less(available, taken);
                used += taken;
            }
            // The next level shares only what this whole level left over.
            remaining = less(remaining, used);
        }
    }

    // Along the stack: one after another. Across it: lined up on the alignment guide.
    double cursor = 0;
    double before = 0, after = 0;
    std::vector<double> guides(n);
    for (size_t i = 0; i < n; ++i) {
        const Measured& m = out.children[i].measured;
        guides[i] = m_axis == Axis::horizontal ? m.guide(m_v) : m.guide(m_h);
        before = std::max(before, guides[i]);
        // before is the largest distance above the guide and after the largest below it. For
        // heights 20 and 40 centred, guides are 10 and 20, the cross size is 40, and the cross
        // offsets are 10 and 0.
        after = std::max(after, minorOf(m_axis, m.size) - guides[i]);
    }
    for (size_t i = 0; i < n; ++i) {
        const Measured& m = out.children[i].measured;
        const double cross = before - guides[i];
        out.offsets[i] = m_axis == Axis::horizontal ? QPointF(cursor, cross) : QPointF(cross, cursor);
        // Spacing goes only between children, never after the last one.
        cursor += majorOf(m_axis, m.size) + (i + 1 < n ? m_spacing : 0);
    }
    const double crossSize = before + after;
    out.measured.size = m_axis == Axis::horizontal ? QSizeF(cursor, crossSize) : QSizeF(crossSize, cursor);

    // A stack states its alignment guide only when a child states one, as the stacks it
    // imitates do; otherwise a padded stack would carry its inset into the frame around it.
    auto anyStates = [&](auto guide) {
        for (size_t i = 0; i < n; ++i)
            if (out.children[i].measured.stated(guide))
                return true;
        return false;
    };
    // In a vertical stack the first baseline comes from the topmost child that states one, and the
    // last baseline from the lowest.
    if (m_axis == Axis::vertical) {
        if (anyStates(m_h))
            out.measured.h[size_t(m_h)] = before;
        for (size_t i = 0; i < n; ++i)
            if (auto b = out.children[i].measured.stated(VAlign::firstTextBaseline)) {
                out.measured.v[size_t(VAlign::firstTextBaseline)] = out.offsets[i].y() + *b;
                break;
            }
        for (size_t i = n; i-- > 0;)
            if (auto b = out.children[i].measured.stated(VAlign::lastTextBaseline)) {
                out.measured.v[size_t(VAlign::lastTextBaseline)] = out.offsets[i].y() + *b;
                break;
            }
    } else {
        Baselines baselines;
        for (size_t i = 0; i < n; ++i)
            baselines.add(out.children[i].measured, out.offsets[i].y());
        baselines.stateIn(out.measured);
        const bool baseline = m_v == VAlign::firstTextBaseline || m_v == VAlign::lastTextBaseline;
        // Children line up with their guides at before. For baseline alignment that position is
        // stated as the baseline once any child has one; for other guides only when a child states
        // that guide.
        if (baseline ? (baselines.first || baselines.last) : anyStates(m_v))
            out.measured.v[size_t(m_v)] = before;
    }
    return out;
}

Measured StackNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    return arrange(p, ctx).measured;
}

void StackNode::doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    // The arrangement is recomputed rather than stored. Each child is placed with the proposal it
    // was measured under, so its measure call hits the cache.
    const Arranged a = arrange(p, ctx);
    for (size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i]->asSpacer())
            m_children[i]->placeSpacer(QRectF(rect.topLeft() + a.offsets[i], a.children[i].measured.size), ctx);
        else
            m_children[i]->place(rect.topLeft() + a.offsets[i], a.children[i].proposal, ctx, out);
    }
}

// ---------------------------------------------------------------------------------------

ZStackNode::ZStackNode(Alignment a, std::vector<NodePtr> children)
    : m_alignment(a)
{
    // Null and empty children are dropped, as in StackNode.
    for (NodePtr& c : children)
        if (c && !c->isEmpty())
            m_children.push_back(std::move(c));
}

namespace {

struct ZArranged
{
    Measured measured;
    std::vector<QPointF> offsets;
};

// Every child gets the same proposal. The result encloses all children once each is aligned on the
// alignment's two guides, and offsets move each child so its guides meet at (left, above).
ZArranged arrangeZ(const std::vector<NodePtr>& children, Alignment a, const ProposedSize& p, Ctx& ctx)
{
    ZArranged out;
    std::vector<Measured> ms;
    double left = 0, right = 0, above = 0, below = 0;
    for (const NodePtr& c : children) {
        ms.push_back(c->measure(p, ctx));
        const Measured& m = ms.back();
        left = std::max(left, m.guide(a.h));
        right = std::max(right, m.size.width() - m.guide(a.h));
        above = std::max(above, m.guide(a.v));
        below = std::max(below, m.size.height() - m.guide(a.v));
    }
    out.measured.size = QSizeF(left + right, above + below);
    Baselines baselines;
    for (const Measured& m : ms) {
        const QPointF o(left - m.guide(a.h), above - m.guide(a.v));
        out.offsets.push_back(o);
        baselines.add(m, o.y());
    }
    baselines.stateIn(out.measured);
    // An empty stack is 0×0 and states no guides.
    if (!children.empty()) {
        out.measured.h[size_t(a.h)] = left;
        out.measured.v[size_t(a.v)] = above;
    }
    return out;
}

} // namespace

Measured ZStackNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    return arrangeZ(m_children, m_alignment, p, ctx).measured;
}

void ZStackNode::doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    const ZArranged a = arrangeZ(m_children, m_alignment, p, ctx);
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->place(rect.topLeft() + a.offsets[i], p, ctx, out);
}

// ---------------------------------------------------------------------------------------

Measured FramingNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    const Measured child = m_child->measure(childProposal(p), ctx);
    const QSizeF size = frameSize(child.size, p);
    const QPointF o = alignedOrigin(size, child, m_alignment);
    // The child's stated guides are moved by its aligned origin, so the frame carries them in its
    // own coordinates.
    return child.shifted(o.x(), o.y(), size);
}

void FramingNode::doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    const ProposedSize cp = childProposal(p);
    const Measured child = m_child->measure(cp, ctx);
    // rect.size() is the frame size that Node::place measured, so the child is aligned exactly as
    // it was while measuring.
    m_child->place(rect.topLeft() + alignedOrigin(rect.size(), child, m_alignment), cp, ctx, out);
}

FrameNode::FrameNode(NodePtr child, std::optional<double> w, std::optional<double> h, Alignment a)
    : FramingNode(std::move(child), a)
    , m_w(w)
    , m_h(h)
{
    // Negative fixed lengths are clamped to 0.
    if (m_w)
        m_w = std::max(0.0, *m_w);
    if (m_h)
        m_h = std::max(0.0, *m_h);
}

ProposedSize FrameNode::childProposal(const ProposedSize& p) const
{
    // A fixed length replaces the offer in that axis; an unset one passes the offer through.
    return { m_w ? m_w : p.width, m_h ? m_h : p.height };
}

QSizeF FrameNode::frameSize(QSizeF child, const ProposedSize&) const
{
    return { m_w.value_or(child.width()), m_h.value_or(child.height()) };
}

// ---------------------------------------------------------------------------------------

namespace {

// `v` raised to `lo` and then lowered to `hi`, where they are given.
double bounded(double v, std::optional<double> lo, std::optional<double> hi)
{
    // When lo exceeds hi, hi wins: bounded(5, 10, 8) is 8.
    if (lo)
        v = std::max(v, *lo);
    if (hi)
        v = std::min(v, *hi);
    return v;
}

std::optional<double> flexChildProposal(
    std::optional<double> p, std::optional<double> lo, std::optional<double> ideal, std::optional<double> hi)
{
    // With no offer the child is offered the ideal, which may itself be unspecified; otherwise the
    // offer is clamped into range.
    if (!p)
        return ideal;
    return bounded(*p, lo, hi);
}

double flexResult(double child, std::optional<double> p, std::optional<double> lo, std::optional<double> ideal,
    std::optional<double> hi)
{
    // Without an offer the frame takes the ideal clamped to the range.
    if (!p && ideal)
        return bounded(*ideal, lo, hi);
    double v = child;
    if (lo)
        v = std::max(*lo, p ? std::min(v, *p) : v);
    if (hi)
        v = std::min(*hi, p ? std::max(v, *p) : v);
    return v;
}

} // namespace

ProposedSize FlexFrameNode::childProposal(const ProposedSize& p) const
{
    return { flexChildProposal(p.width, m_f.minWidth, m_f.idealWidth, m_f.maxWidth),
        flexChildProposal(p.height, m_f.minHeight, m_f.idealHeight, m_f.maxHeight) };
}

QSizeF FlexFrameNode::frameSize(QSizeF child, const ProposedSize& p) const
{
    return { flexResult(child.width(), p.width, m_f.minWidth, m_f.idealWidth, m_f.maxWidth),
        flexResult(child.height(), p.height, m_f.minHeight, m_f.idealHeight, m_f.maxHeight) };
}

// ---------------------------------------------------------------------------------------

ProposedSize PaddingNode::inner(const ProposedSize& p) const
{
    // Example: an offer width of 100 with leading 8 and trailing 8 gives the child 84.
    return { inset(p.width, m_insets.leading + m_insets.trailing), inset(p.height, m_insets.top + m_insets.bottom) };
}

Measured PaddingNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    const Measured child = m_child->measure(inner(p), ctx);
    const QSizeF size(child.size.width() + m_insets.leading + m_insets.trailing,
        child.size.height() + m_insets.top + m_insets.bottom);
    // The child's guides are moved by the leading and top insets into the padded frame.
    return child.shifted(m_insets.leading, m_insets.top, size);
}

void PaddingNode::doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    m_child->place(rect.topLeft() + QPointF(m_insets.leading, m_insets.top), inner(p), ctx, out);
}

// ---------------------------------------------------------------------------------------

ProposedSize FixedSizeNode::inner(const ProposedSize& p) const
{
    // A flagged axis gets no offer, so the child takes its ideal size there even when that exceeds
    // what the parent offered.
    return { m_h ? std::nullopt : p.width, m_v ? std::nullopt : p.height };
}

Measured FixedSizeNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    return m_child->measure(inner(p), ctx);
}

void FixedSizeNode::doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    m_child->place(rect.topLeft(), inner(p), ctx, out);
}

// ---------------------------------------------------------------------------------------

Measured GuideNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    Measured m = m_child->measure(p, ctx);
    // The rule computes the one overridden guide from the child's whole measured result; the size
    // and the other guides stay as measured.
    const double value = m_rule.compute(m);
    if (m_rule.vertical)
        m.v[size_t(m_rule.v)] = value;
    else
        m.h[size_t(m_rule.h)] = value;
    return m;
}

void TagNode::doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    // Recorded before the child is placed, so an outer tag precedes the tags inside it.
    ctx.tags.emplace_back(m_tag, rect);
    m_child->place(rect.topLeft(), p, ctx, out);
}

void LayeredNode::doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    // The secondary view is offered exactly the primary's rect and then aligned inside it.
    const ProposedSize sp = ProposedSize::of(rect.size());
    const Measured secondary = m_secondary->measure(sp, ctx);
    const QPointF at = rect.topLeft() + alignedOrigin(rect.size(), secondary, m_alignment);
    // PaintGroup paints items in the order they were added, so placing the secondary first puts it
    // under the primary and placing it last puts it over.
    if (!m_over)
        m_secondary->place(at, sp, ctx, out);
    m_primary->place(rect.topLeft(), p, ctx, out);
    if (m_over)
        m_secondary->place(at, sp, ctx, out);
}

// ---------------------------------------------------------------------------------------

QSizeF AspectRatioNode::target(const ProposedSize& p, Ctx& ctx) const
{
    const QSizeF ideal = m_child->measure(ProposedSize::unspecified(), ctx).size;
    // Without a stated ratio the ideal's ratio is used: an ideal of 40×20 gives 2. A zero,
    // negative, NaN or infinite ratio falls back to 1.
    double ratio = m_ratio.value_or(ideal.height() > 0 ? ideal.width() / ideal.height() : 1.0);
    if (!(ratio > 0) || std::isinf(ratio))
        ratio = 1;
    if (!p.width && !p.height)
        return m_ratio ? QSizeF(ideal.height() * ratio, ideal.height()) : ideal;
    // A missing dimension is derived from the other through the ratio, or 0 when neither is
    // offered.
    double w = p.width.value_or(p.height ? *p.height * ratio : 0);
    double h = p.height.value_or(p.width ? *p.width / ratio : 0);
    if (std::isinf(w) && std::isinf(h))
        return { w, h };
    if (std::isinf(w))
        return m_mode == ContentMode::fit ? QSizeF(h * ratio, h) : QSizeF(infinity, infinity);
    if (std::isinf(h))
        return m_mode == ContentMode::fit ? QSizeF(w, w / ratio) : QSizeF(infinity, infinity);
    const bool wider = w / std::max(h, 1e-9) > ratio;
    if (m_mode == ContentMode::fit)
        return wider ? QSizeF(h * ratio, h) : QSizeF(w, w / ratio);
    // Ratio 2 in 100×100: fit gives 100×50, fill gives 200×100.
    return wider ? QSizeF(w, w / ratio) : QSizeF(h * ratio, h);
}

Measured AspectRatioNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    return m_child->measure(ProposedSize::of(target(p, ctx)), ctx);
}

void AspectRatioNode::doPlace(
    const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    m_child->place(rect.topLeft(), ProposedSize::of(target(p, ctx)), ctx, out);
}

// ---------------------------------------------------------------------------------------

const Node* FirstThatFitsNode::choose(const ProposedSize& p, Ctx& ctx) const
{
    if (m_options.empty())
        return nullptr;
    // Options are measured with no offer on the tested axes, so each reports its ideal size there.
    const ProposedSize ideal { m_horizontal ? std::nullopt : p.width, m_vertical ? std::nullopt : p.height };
    for (const NodePtr& option : m_options) {
        const QSizeF s = option->measure(ideal, ctx).size;
        const bool fitsW = !m_horizontal || !p.width || s.width() <= *p.width + fitTolerance;
        const bool fitsH = !m_vertical || !p.height || s.height() <= *p.height + fitTolerance;
        if (fitsW && fitsH)
            return option.get();
    }
    // When no option fits, the last one is used regardless.
    return m_options.back().get();
}

Measured FirstThatFitsNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    const Node* chosen = choose(p, ctx);
    // With no options the node measures as a default result and places nothing.
    return chosen ? chosen->measure(p, ctx) : Measured {};
}

void FirstThatFitsNode::doPlace(
    const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    if (const Node* chosen = choose(p, ctx))
        chosen->place(rect.topLeft(), p, ctx, out);
}

// ---------------------------------------------------------------------------------------

double ShrinkToFitNode::scaleFor(const ProposedSize& p, Ctx& ctx) const
{
    // Shrinking applies only when both dimensions are offered, finite, and the height is positive.
    if (!p.width || !p.height || !std::isfinite(*p.width) || !std::isfinite(*p.height) || *p.height <= 0)
        return 1;
    // What the child takes beyond the offered height cannot be compressed any further.
    const double needed = m_child->measure(p, ctx).size.height();
    if (needed <= *p.height + fitTolerance)
        return 1;
    // Offered 1/k as much room the child's lines wrap no more, but a line that shrinks to
    // fit its width shrinks less and stands taller: shrink further until it fits.
    double k = std::max(*p.height / needed, minimumShrink);
    // Offered height 100 and child needing 160: k starts at 0.625. If the child then needs 170,
    // 170 × 0.625 exceeds 100, so k becomes about 0.588. There are at most four retries, and k
    // never drops below 0.5.
    for (int i = 0; i < 4 && k > minimumShrink; ++i) {
        const double height = m_child->measure({ *p.width / k, *p.height / k }, ctx).size.height();
        if (height * k <= *p.height + fitTolerance)
            break;
        k = std::max(*p.height / height, minimumShrink);
    }
    return k;
}

Measured ShrinkToFitNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    const double k = scaleFor(p, ctx);
    if (k == 1)
        return m_child->measure(p, ctx);
    const Measured inner = m_child->measure({ *p.width / k, *p.height / k }, ctx);
    Measured m;
    // A shrunk child's guides and baselines are not carried, so alignment against it uses its
    // default edges.
    m.size = QSizeF(inner.size.width() * k, inner.size.height() * k);
    return m;
}

void ShrinkToFitNode::doPlace(
    const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    const double k = scaleFor(p, ctx);
    if (k == 1) {
        m_child->place(rect.topLeft(), p, ctx, out);
        return;
    }
    const QPointF o = rect.topLeft();
    // Scales by k about the rect's top-left corner, which stays fixed.
    const QTransform t = QTransform::fromTranslate(-o.x(), -o.y()) * QTransform::fromScale(k, k)
        * QTransform::fromTranslate(o.x(), o.y());
    // The counts mark where this child's entries start, so only those entries are remapped below.
    const size_t tags = ctx.tags.size();
    const size_t texts = ctx.texts.size();
    auto group = std::make_unique<TransformGroup>(t);
    m_child->place(o, { *p.width / k, *p.height / k }, ctx, *group);
    out.add(std::move(group));
    for (size_t i = tags; i < ctx.tags.size(); ++i)
        ctx.tags[i].second = t.mapRect(ctx.tags[i].second);
    for (size_t i = texts; i < ctx.texts.size(); ++i) {
        ctx.texts[i].frame = t.mapRect(ctx.texts[i].frame);
        // Text sizes are reported as drawn, after shrinking.
        ctx.texts[i].fontSize *= k;
    }
}

Measured SizeReaderNode::doMeasure(const ProposedSize& p, Ctx&) const
{
    Measured m;
    // The node reports the offer as its own size, so the space it gets is what it later reads
    // while placing.
    m.size = p.replacingUnspecified(10);
    return m;
}

void SizeReaderNode::doPlace(const QRectF& rect, const ProposedSize&, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    const QSizeF size = rect.size();
    // Content is built once per node, environment and exact size, then placed in exactly that
    // size.
    const NodePtr content = ctx.built(this, size.width(), size.height(), [&] { return m_build(size); });
    content->place(rect.topLeft(), ProposedSize::of(size), ctx, out);
}

NodePtr EnvReaderNode::content(Ctx& ctx) const
{
    // The fixed -2 sizes make this entry depend only on node and environment, and they cannot
    // collide with a real size.
    return ctx.built(this, -2, -2, [&] { return m_build(ctx.env()); });
}

Measured EnvNode::doMeasure(const ProposedSize& p, Ctx& ctx) const
{
    // The derived environment is cached per node and parent environment. Its identity therefore
    // stays the same across both passes, so the child's measure cache entries match when placing.
    const Environment env = ctx.derived(this, m_change);
    Ctx::EnvScope scope(ctx, env);
    return m_child->measure(p, ctx);
}

void EnvNode::doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    const Environment env = ctx.derived(this, m_change);
    Ctx::EnvScope scope(ctx, env);
    m_child->place(rect.topLeft(), p, ctx, out);
}

void EffectNode::doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    // The child paints into the effect's own group, which is then added to the output as a single
    // item.
    std::unique_ptr<PaintGroup> group = m_make(rect);
    m_child->place(rect.topLeft(), p, ctx, *group);
    out.add(std::move(group));
}

Measured LeafNode::doMeasure(const ProposedSize& p, Ctx&) const
{
    Measured m;
    // With no ideal size set, a leaf defaults to 10×10. A flexible leaf takes the offer in each
    // axis where one is given.
    const QSizeF ideal = m_ideal.value_or(QSizeF(10, 10));
    if (!m_flexible)
        m.size = ideal;
    else
        m.size = QSizeF(p.width.value_or(ideal.width()), p.height.value_or(ideal.height()));
    return m;
}

void LeafNode::doPlace(const QRectF& rect, const ProposedSize&, const Measured&, Ctx& ctx, PaintGroup& out) const
{
    // When the painter returns nothing, the leaf adds no item.
    if (auto item = m_painter(rect, ctx.env()))
        out.add(std::move(item));
}

} // namespace korvel::layout::detail
