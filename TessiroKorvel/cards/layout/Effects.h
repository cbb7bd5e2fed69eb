#pragma once

// Internal: paint groups that apply a drawing effect to what their children paint.

#include "TessiroKorvel/cards/layout/Node.h"

namespace korvel::layout::detail {

// A group whose effect changes what its children paint, so that an opaque child no
// longer means an opaque group.
class EffectGroup : public PaintGroup
{
public:
    bool covers(const QRectF&) const override { return false; }

protected:
    // The children painted into a layer of their own (see paintLayer).
    Layer itemsLayer(QPainter& p, const QRectF& bounds, double grow, double reach, double scale) const
    {
        return paintLayer(p, bounds, grow, reach, scale, [this](QPainter& lp) { paintItems(lp); });
    }
};

// An effect set by one number.
template <typename Kind> class AmountGroup final : public EffectGroup
{
public:
    explicit AmountGroup(double amount)
        : m_amount(amount)
    {
    }
    void paint(QPainter& p) const override;

private:
    double m_amount;
};

// Multiplies the opacity of everything inside, each item on its own.
using OpacityGroup = AmountGroup<struct OpacityKind>;
template <> void OpacityGroup::paint(QPainter& p) const;

// Adds the amount (−1…1) to every colour channel.
using BrightnessGroup = AmountGroup<struct BrightnessKind>;
template <> void BrightnessGroup::paint(QPainter& p) const;

// Scales, mirrors or rotates what is inside, in layout coordinates.
class TransformGroup final : public EffectGroup
{
public:
    explicit TransformGroup(QTransform t)
        : m_t(t)
    {
    }
    void paint(QPainter& p) const override;
    QRectF bounds() const override;

private:
    QTransform m_t;
};

class ClipGroup final : public PaintGroup
{
public:
    bool covers(const QRectF& area) const override
    {
        return m_isRect && m_path.boundingRect().contains(area) && PaintGroup::covers(area);
    }
    ClipGroup(QPainterPath path, bool antialiased, bool isRect)
        : m_path(std::move(path))
        , m_antialiased(antialiased)
        , m_isRect(isRect)
    {
    }
    void paint(QPainter& p) const override;
    QRectF bounds() const override;

private:
    QPainterPath m_path;
    bool m_antialiased;
    bool m_isRect;
};

// A drop shadow of the whole group: its silhouette, blurred and tinted, under it.
class ShadowGroup final : public EffectGroup
{
public:
    ShadowGroup(QColor color, double radius, QPointF offset)
        : m_color(color)
        , m_radius(radius)
        , m_offset(offset)
    {
    }
    void paint(QPainter& p) const override;
    QRectF bounds() const override;

private:
    QColor m_color;
    double m_radius;
    QPointF m_offset;
};

// Gaussian blur; an opaque one blurs within `rect` with its edges repeated outward.
class BlurGroup final : public EffectGroup
{
public:
    BlurGroup(double radius, bool opaque, QRectF rect)
        : m_radius(radius)
        , m_opaque(opaque)
        , m_rect(rect)
    {
    }
    void paint(QPainter& p) const override;
    QRectF bounds() const override;

private:
    double m_radius;
    bool m_opaque;
    QRectF m_rect;
};

} // namespace korvel::layout::detail
