/*
 * Builds the per-card context. The constructor stores the layout's scale as s and the palette's
 * zoom as z. The font helpers multiply every size by both, so body code passes design sizes.
 */
#include "TessiroKorvel/cards/CardContext.h"

#include "TessiroKorvel/model/DashSnapshot.h"

namespace korvel {

CardContext::CardContext(CardKind kind, std::shared_ptr<const DashSnapshot> data, LocalCalendar calendar,
    const CardLook& look, const CardPalette& palette, const CardLayout& layout)
    : kind(kind)
    , data(std::move(data))
    , calendar(std::move(calendar))
    , look(look)
    , p(palette)
    , layout(layout)
    , s(layout.scale())
    , z(palette.zoom)
{
}

CardSetup CardContext::setup() const
{
    // Reads the settings afresh on each call from the shared snapshot, keyed by this card's kind.
    return data->settings.setupForKind(kind);
}

int CardContext::rowLimit() const
{
    const int rows = layout.compact ? 5 : 6;
    // Compact and big gives 5 − 1 = 4 rows. Regular full width gives 6.
    return layout.isBig() ? rows - 1 : rows;
}

layout::Font CardContext::title(double size) const
{
    // A 40-point title on a compact regular card with zoom 1 comes out at 40 × 0.84 × 1 = 33.6
    // points.
    return titleFont(p, size * s * z);
}

layout::Font CardContext::text(double size, Weight weight) const
{
    return textFont(p, size * s * z, weight);
}

layout::View CardContext::shadowed(const layout::View& view) const
{
    return onPhotoShadow(view, p);
}

} // namespace korvel
