#pragma once

#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/layout/Font.h"
#include "TessiroKorvel/cards/layout/View.h"
#include "platform/LocalCalendar.h"

namespace korvel {

using Weight = layout::Font::Weight;

// The palette an ancestor put in the environment, else `paperPalette()`.
const CardPalette& cardPalette(const layout::Environment& env);

// The heading and body fonts of the palette's type, at a size in card points.
layout::Font titleFont(const CardPalette& p, double size);
layout::Font textFont(const CardPalette& p, double size, Weight weight);

// The drop shadow text and badges carry over a photo; nothing on paper.
layout::View onPhotoShadow(const layout::View& view, const CardPalette& p);

// `view` stretched to all the width it is offered, placed by `alignment`.
layout::View fullWidth(const layout::View& view, layout::Alignment alignment);

// `text` without the spaces and tabs at either end (other white space stays).
QString trimmedOfSpacesAndTabs(const QString& text);

// The calendar a drawing pass formats its dates with, handed down the tree.
const LocalCalendar& cardCalendar(const layout::Environment& env);

} // namespace korvel
