#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/WeatherBadge.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

namespace korvel {

using namespace layout;

// The photo card keeps its margins and sizes whatever the layout says.
View PhotoCard(const DashSnapshot& snapshot, const CardLayout&)
{
    return EnvironmentReader([snapshot](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const LocalCalendar& calendar = cardCalendar(env);
        const double Z = p.zoom;
        const CardSetup setup = snapshot.settings.setupForKind(CardKind::photo);

        View date;
        if (setup.date)
            date = onPhotoShadow(VStack(HAlign::leading, 6,
                                     {
                                         Text(calendar.format(snapshot.now, QStringLiteral("EEEE")))
                                             .font(titleFont(p, 120 * Z))
                                             .foreground(p.ink),
                                         Text(calendar.format(snapshot.now, QStringLiteral("MMMMd")))
                                             .font(textFont(p, 56 * Z, Weight::regular))
                                             .foreground(p.secondary),
                                     }),
                p)
                       .tag("photo.date");
        View badge;
        if (setup.weather && snapshot.weather)
            badge = WeatherBadge(*snapshot.weather, 1.0, false);

        return VStack(HAlign::leading, 0,
            {
                Spacer(0),
                HStack(VAlign::bottom, std::nullopt, { date, Spacer(), badge }).tag("photo.bottom"),
                CardFooter::forCard(snapshot, CardKind::photo, calendar).body().padding(Edge::top, 26),
            })
            .padding(EdgeInsets { 100, 120, 60, 120 });
    });
}

} // namespace korvel
