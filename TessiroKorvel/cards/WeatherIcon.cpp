#include "TessiroKorvel/cards/WeatherIcon.h"

#include "TessiroKorvel/cards/CardPalette.h"
#include "TessiroKorvel/model/WeatherCode.h"

namespace korvel {

using namespace layout;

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
    return { cloud, weatherRain() };
}

} // namespace korvel
