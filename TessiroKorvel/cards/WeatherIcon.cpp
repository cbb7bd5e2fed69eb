/*
 * Turns a weather code into a symbol view. The code and the day flag give a symbol name, the name
 * gives the layer colours, and the palette's cloud colour is passed in for cloud layers.
 */
#include "TessiroKorvel/cards/WeatherIcon.h"

#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/layout/Symbol.h"
#include "TessiroKorvel/model/WeatherCode.h"

namespace korvel {

using namespace layout;

// Only the name decides the colours; cloud comes from the caller, so clouds follow the current
// palette.
WeatherIconColors weatherIconColors(const QString& name, const QColor& cloud)
{
    if (name == u"sun.max.fill")
        return { weatherSun(), weatherSun() };
    if (name == u"moon.fill" || name == u"moon.stars.fill")
        return { weatherMoon(), weatherMoon() };
    if (name == u"cloud.sun.fill" || name == u"cloud.bolt.rain.fill")
        return { cloud, weatherSun() };
    if (name == u"cloud.moon.fill")
        return { cloud, weatherMoon() };
    if (name == u"cloud.snow.fill" || name == u"cloud.sleet.fill")
        return { cloud, weatherSnow() };
    if (name == u"cloud.fill" || name == u"cloud.fog.fill")
        return { cloud, cloud };
    // Every name not matched above, such as the rain and drizzle symbols, gets the cloud colour
    // with the rain colour second.
    return { cloud, weatherRain() };
}

View WeatherIcon(int code, bool isDay, double size)
{
    return EnvironmentReader([code, isDay, size](const Environment& env) {
        const QString name = weatherSymbolName(code, isDay);
        const WeatherIconColors colors = weatherIconColors(name, cardPalette(env).cloud);
        // The secondary colour fills both the second and third layers, and the tag carries the
        // symbol name after "icon:".
        return View(Symbol(name, size).palette({ colors.primary, colors.secondary, colors.secondary }))
            .tag(QStringLiteral("icon:") + name);
    });
}

} // namespace korvel
