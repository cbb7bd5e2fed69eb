/*
 * Builds the corner weather badge from a WeatherReport. The first row shows the current symbol and
 * temperature, the second the current conditions in words. When the forecast reaches tomorrow, a
 * third row adds tomorrow's symbol, high and low, and, outside compact mode, its chance of rain.
 * The view reads the card palette from the environment when laid out.
 */
#include "TessiroKorvel/cards/WeatherBadge.h"

#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/WeatherIcon.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/WeatherCode.h"

#include <cmath>

namespace korvel {

using namespace layout;

View WeatherBadge(const WeatherReport& weather, double scale, bool compact)
{
    return EnvironmentReader([weather, scale, compact](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        // Compact mode scales everything to 78%, so at a scale of 1 the 86-unit symbol becomes
        // about 67.
        const double s = compact ? scale * 0.78 : scale;
        // Zoom multiplies only the font sizes; symbol sizes and spacing follow s alone.
        const double z = p.zoom;

        // A temperature that is not a number is left out rather than drawn.
        const View now = std::isfinite(weather.temperature)
            ? View(Text(degreesText(weather.temperature)).font(titleFont(p, 104 * s * z)).foreground(p.ink))
            : View();
        std::vector<View> rows {
            HStack(VAlign::center, 20 * s, { WeatherIcon(weather.code, weather.isDay, 86 * s), now }).tag("badge.now"),
            Text(weatherCodeText(weather.code)).font(textFont(p, 40 * s * z, Weight::regular)).foreground(p.secondary),
        };
        // days[0] is taken as today and days[1] as tomorrow, so a report with a single day shows
        // no tomorrow row.
        if (weather.days.size() >= 2) {
            const DayForecast& tomorrow = weather.days[1];
            View chance;
            // Tomorrow's chance appears only at 30% or more, and never in compact mode.
            if (!compact && tomorrow.precipChance && *tomorrow.precipChance >= 30)
                chance = Text(QString::number(*tomorrow.precipChance) + QLatin1Char('%'))
                             .font(textFont(p, 40 * s * z, Weight::medium).monospacedDigit())
                             .foreground(p.onPhoto ? p.secondary : weatherRain())
                             .tag("badge.chance");
            rows.push_back(HStack(VAlign::center, 14 * s,
                {
                    Text(compact ? QStringLiteral("Tmrw") : QStringLiteral("Tomorrow"))
                        .font(textFont(p, 40 * s * z, Weight::regular))
                        .foreground(p.secondary)
                        .tag("badge.tomorrow"),
                    WeatherIcon(tomorrow.code, true, 46 * s),
                    Text(degreesText(tomorrow.high) + QStringLiteral(" / ") + degreesText(tomorrow.low))
                        .font(textFont(p, 42 * s * z, Weight::medium).monospacedDigit())
                        .foreground(p.ink),
                    chance,
                }));
        }
        // lineLimit(1) with fixedSize keeps every line on one line at its natural width, and the
        // stack aligns the rows on their trailing edge.
        return onPhotoShadow(VStack(HAlign::trailing, 6 * s, std::move(rows)).lineLimit(1).fixedSize(), p).tag("badge");
    });
}

} // namespace korvel
