#pragma once

#include "TessiroKorvel/cards/CardFrame.h"
#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/CardLook.h"
#include "TessiroKorvel/model/CardSetup.h"
#include "platform/LocalCalendar.h"

#include <memory>

namespace korvel {

struct DashSnapshot;

// What a card's body is drawn from, worked out once where its frame is made and handed
// to the body: the data, the look in force and its palette, the layout, and the scales
// that follow from them. The frame puts the same palette in the environment for the
// shared pieces (rule, footer, badge) that read it from there.
struct CardContext
{
    CardKind kind;
    std::shared_ptr<const DashSnapshot> data;
    LocalCalendar calendar;
    CardLook look; // in force: the evening paper already in place of the paper
    CardPalette p;
    CardLayout layout;
    double s = 1; // lengths are N × s points: the layout's scale
    double z = 1; // text is N × s × z points: the palette's zoom

    CardContext(CardKind kind, std::shared_ptr<const DashSnapshot> data, LocalCalendar calendar, const CardLook& look,
        const CardPalette& palette, const CardLayout& layout);

    const DashSnapshot& snapshot() const { return *data; }
    CardSetup setup() const;
    // The rows (or days) a list card shows: 6, 5 when compact, one fewer at the big size.
    int rowLimit() const;

    // The palette's faces at N × s × z points.
    layout::Font title(double size) const;
    layout::Font text(double size, Weight weight) const;
    // `view` with the drop shadow text carries over a photo.
    layout::View shadowed(const layout::View& view) const;
};

} // namespace korvel
