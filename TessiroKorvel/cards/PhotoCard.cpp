/*
 * Lays out the overlay on the photo card. An optional weekday and date sit at the bottom left, an
 * optional weather badge at the bottom right, and the footer below. A leading spacer pushes
 * everything to the bottom.
 */
#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/WeatherBadge.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

namespace korvel {

using namespace layout;

// The photo card keeps its margins and sizes whatever the layout says.
View PhotoCard(const CardContext& card)
{
    const DashSnapshot& snapshot = card.snapshot();
    const CardPalette& p = card.p;
    // z scales only the fonts; spacing and padding stay fixed.
    const double z = card.z;
    const CardSetup setup = card.setup();

    View date;
    // Full weekday name above month and day.
    if (setup.date)
        date = card.shadowed(VStack(HAlign::leading, 6,
                                 {
                                     Text(card.calendar.format(snapshot.now, QStringLiteral("EEEE")))
                                         .font(titleFont(p, 120 * z))
                                         .foreground(p.ink),
                                     Text(card.calendar.format(snapshot.now, QStringLiteral("MMMMd")))
                                         .font(textFont(p, 56 * z, Weight::regular))
                                         .foreground(p.secondary),
                                 }))
                   .tag("photo.date");
    View badge;
    // The badge needs both the setup flag and a weather reading.
    if (setup.weather && snapshot.weather)
        badge = WeatherBadge(*snapshot.weather, 1.0, false);

    // The zero-size spacer takes the free height, so the date row and footer sit at the bottom.
    return VStack(HAlign::leading, 0,
        {
            Spacer(0),
            HStack(VAlign::bottom, std::nullopt, { date, Spacer(), badge }).tag("photo.bottom"),
            cardFooter(card).padding(Edge::top, 26),
        })
        .padding(EdgeInsets { 100, 120, 60, 120 });
}

} // namespace korvel
