/*
 * Builds three small glance widgets: a corner stat with an optional symbol, a big figure and a
 * caption; an inline pair of a lead and a text; and a compact weather block. Each wraps its
 * content in an EnvironmentReader, so every size is scaled by the palette's zoom and every colour
 * is read from the palette when the view is laid out. The stat, strings or report are captured by
 * value into that lambda.
 */
#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/GlancePanel.h"
#include "TessiroKorvel/cards/WeatherIcon.h"
#include "TessiroKorvel/cards/layout/Symbol.h"
#include "TessiroKorvel/cards/layout/Text.h"

namespace korvel {

using namespace layout;

// The column is right-aligned. The symbol appears only when the stat has one, and the big figure
// stays at its natural size. The caption is capped at 330 × zoom points and truncates at the tail,
// so a long caption cannot widen the corner.
View CornerStat(const Glance::Stat& stat)
{
    return EnvironmentReader([stat](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const double z = p.zoom;
        std::vector<View> figure;
        if (stat.symbol)
            figure.push_back(Symbol(*stat.symbol, 50 * z).multicolor());
        figure.push_back(Text(stat.big).font(titleFont(p, 70 * z)).foreground(p.ink).lineLimit(1).fixedSize());
        return VStack(HAlign::trailing, 4,
            {
                HStack(VAlign::center, 14, std::move(figure)),
                Text(stat.small)
                    .font(textFont(p, 26 * z, Weight::regular))
                    .foreground(p.secondary)
                    .lineLimit(1)
                    .truncationMode(TruncationMode::tail)
                    .frame(FlexFrame { .maxWidth = 330 * z, .alignment = Alignment::trailing() }),
            })
            .tag("glance.corner");
    });
}

// The lead is fixed-size with monospaced digits, so only the text truncates when space runs short.
// The 36 and 26 point texts line up on their last text baselines.
View InlineStat(const QString& lead, const QString& text)
{
    return EnvironmentReader([lead, text](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const double z = p.zoom;
        return HStack(VAlign::lastTextBaseline, 10,
            {
                Text(lead)
                    .font(textFont(p, 36 * z, Weight::semibold).monospacedDigit())
                    .foreground(p.accent)
                    .lineLimit(1)
                    .fixedSize(),
                Text(text)
                    .font(textFont(p, 26 * z, Weight::medium))
                    .foreground(p.ink)
                    .lineLimit(1)
                    .truncationMode(TruncationMode::tail),
            });
    });
}

View MiniWeather(const WeatherReport& weather)
{
    return EnvironmentReader([weather](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const double z = p.zoom;
        std::vector<View> rows {
            HStack(VAlign::center, 14,
                {
                    WeatherIcon(weather.code, weather.isDay, 58 * z),
                    Text(degreesText(weather.temperature)).font(titleFont(p, 70 * z)).foreground(p.ink).lineLimit(1),
                }),
        };
        // days[1] is read as tomorrow, so the second row appears only with at least two forecast
        // days. With one day or none, only the current-conditions row shows.
        if (weather.days.size() >= 2) {
            const DayForecast& tomorrow = weather.days[1];
            rows.push_back(HStack(VAlign::center, 10,
                {
                    Text(QStringLiteral("Tmrw"))
                        .font(textFont(p, 26 * z, Weight::regular))
                        .foreground(p.secondary)
                        .lineLimit(1),
                    // Tomorrow's symbol is the day's, also when the card is drawn at night.
                    WeatherIcon(tomorrow.code, true, 30 * z),
                    Text(degreesText(tomorrow.high) + QStringLiteral(" / ") + degreesText(tomorrow.low))
                        .font(textFont(p, 28 * z, Weight::medium).monospacedDigit())
                        .foreground(p.ink)
                        .lineLimit(1),
                }));
        }
        // fixedSize keeps the block at its ideal size instead of stretching it to the space it is
        // offered.
        return VStack(HAlign::trailing, 6, std::move(rows)).fixedSize().tag("glance.weather");
    });
}

} // namespace korvel
