/*
 * Runs the two-pass layout of a view tree and keeps what it produced. The constructor measures the
 * root with the offered size and centres the result. It then places the tree into a fresh paint
 * group, while one context collects the tag frames and text lines. The queries below only read
 * those collected vectors. paint replays the group, and render turns the stored size and a scale
 * into a raster image before painting into it.
 */
#include "TessiroKorvel/cards/layout/Layout.h"

#include "TessiroKorvel/cards/layout/FontTable.h"
#include "TessiroKorvel/cards/layout/Node.h"

#include <cmath>

namespace korvel::layout {

using namespace detail;

LayoutResult::LayoutResult(const View& root, QSizeF size, const Environment& env)
    : m_size(size)
{
    // Called only for its effect, before any measuring starts; the returned value is discarded.
    FontTable::shared();
    // One context serves both passes, so the measurements cached while measuring are found again
    // while placing.
    Ctx ctx(env);
    const ProposedSize proposal = ProposedSize::of(size);
    const Measured m = root.node()->measure(proposal, ctx);
    QSizeF s = m.size;
    // A root that reports an infinite or NaN extent in one axis takes the offered extent there
    // instead.
    if (!std::isfinite(s.width()))
        s.setWidth(size.width());
    if (!std::isfinite(s.height()))
        s.setHeight(size.height());
    // Centring example: offered 100×50 and measured 80×50 give an origin of (10, 0).
    m_root = QRectF(QPointF((size.width() - s.width()) / 2, (size.height() - s.height()) / 2), s);
    auto group = std::make_shared<PaintGroup>();
    // Placing reuses the same proposal, so the root's measure call here is a cache hit.
    root.node()->place(m_root.topLeft(), proposal, ctx, *group);
    m_paint = std::move(group);
    m_tags = std::move(ctx.tags);
    for (const Ctx::TextLine& t : ctx.texts)
        m_texts.push_back({ t.text, t.frame, t.fontSize });
}

std::vector<LayoutResult::TextLine> LayoutResult::textsWithin(const QRectF& area) const
{
    std::vector<TextLine> out;
    // Frames mapped through a shrink transform can stray by rounding, so the area is widened by
    // 0.01 on each side; a frame ending at x = 100.005 still counts inside an area ending at 100.
    const QRectF slack = area.adjusted(-0.01, -0.01, 0.01, 0.01);
    for (const TextLine& t : m_texts)
        if (slack.contains(t.frame))
            out.push_back(t);
    return out;
}

std::vector<QRectF> LayoutResult::frames(const QString& tag) const
{
    std::vector<QRectF> out;
    for (const auto& [name, rect] : m_tags)
        if (name == tag)
            out.push_back(rect);
    return out;
}

std::optional<QRectF> LayoutResult::frame(const QString& tag) const
{
    // Only the first frame placed under the tag is returned.
    for (const auto& [name, rect] : m_tags)
        if (name == tag)
            return rect;
    return std::nullopt;
}

QStringList LayoutResult::tags() const
{
    QStringList out;
    // Keeps the order in which each tag was first placed, with duplicates dropped.
    for (const auto& entry : m_tags)
        if (!out.contains(entry.first))
            out.append(entry.first);
    return out;
}

void LayoutResult::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    m_paint->paint(painter);
    painter.restore();
}

QImage LayoutResult::render(double scale, QColor background) const
{
    // Rounded to whole pixels and kept at least 1×1; a 63×88 card at scale 2.5 gives 158×220.
    const QSize px(
        std::max(1, int(std::lround(m_size.width() * scale))), std::max(1, int(std::lround(m_size.height() * scale))));
    QImage image(px, QImage::Format_RGB32);
    // The image format stores no alpha, so the fill colour is forced opaque.
    background.setAlpha(255);
    // A card that starts with an opaque fill of its whole frame needs no background.
    if (!m_paint->covers(QRectF(QPointF(0, 0), m_size)))
        image.fill(background);
    QPainter p(&image);
    // The scale comes from the rounded pixel size, so the drawing fills the image exactly in each
    // axis.
    p.scale(double(px.width()) / m_size.width(), double(px.height()) / m_size.height());
    paint(p);
    p.end();
    return image;
}

QImage render(const View& root, QSizeF size, double scale, const Environment& env, QColor background)
{
    return LayoutResult(root, size, env).render(scale, background);
}

} // namespace korvel::layout
