#include "TessiroKorvel/cards/CardBodies.h"
#include "TessiroKorvel/cards/CardFooter.h"
#include "TessiroKorvel/cards/CardMarks.h"
#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/WeatherIcon.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "TessiroKorvel/model/WeatherCode.h"

namespace korvel {

using namespace layout;

namespace {

const QString dotSeparator = QStringLiteral("  \u00B7  ");

// Feels-like, the chance of rain today and (unless compact) the wind; a value that is
// not a number drops its part.
QString detailsLine(const WeatherReport& w, bool rain, bool compact)
{
    QStringList parts;
    if (roundedWhole(w.feelsLike))
        parts << QStringLiteral("Feels ") + degreesText(w.feelsLike);
    if (rain && !w.days.empty() && w.days.front().precipChance && *w.days.front().precipChance >= 10)
        parts << QString::number(*w.days.front().precipChance) + QStringLiteral("% rain");
    if (!compact) {
        if (const auto wind = roundedWhole(w.windSpeed))
            parts << QStringLiteral("Wind %1 %2")
                         .arg(*wind)
                         .arg(w.unit == TempUnit::celsius ? QStringLiteral("km/h") : QStringLiteral("mph"));
    }
    return parts.join(dotSeparator);
}

View forecastColumn(const DayForecast& day, bool rain, const CardPalette& p, double s, const LocalCalendar& calendar)
{
    const double Z = p.zoom;
    const bool showRain = rain && day.precipChance && *day.precipChance >= 20;
    return onPhotoShadow(
        fullWidth(
            VStack(HAlign::center, 14 * s,
                {
                    Text(calendar.format(day.date, QStringLiteral("EEE")))
                        .font(textFont(p, 48 * s * Z, Weight::semibold))
                        .foreground(p.ink),
                    WeatherIcon(day.code, true, 84 * s).frame(std::nullopt, 100 * s),
                    Text(degreesText(day.high) + QStringLiteral(" / ") + degreesText(day.low))
                        .font(textFont(p, 46 * s * Z, Weight::medium).monospacedDigit())
                        .foreground(p.ink),
                    Text(showRain ? QString::number(*day.precipChance) + QStringLiteral("% rain") : QStringLiteral(" "))
                        .font(textFont(p, 36 * s * Z, Weight::regular).monospacedDigit())
                        .foreground(p.onPhoto ? p.secondary : weatherRain())
                        .tag("weather.rain"),
                }),
            Alignment::center()),
        p)
        .tag("weather.column");
}

std::vector<View> withWeather(
    const WeatherReport& w, bool rain, bool compact, const CardPalette& p, double s, const LocalCalendar& calendar)
{
    const double Z = p.zoom;
    View temperature;
    if (const auto whole = roundedWhole(w.temperature)) {
        temperature = onPhotoShadow(
            HStack(VAlign::top, 4 * s,
                {
                    Text(QString::number(*whole)).font(titleFont(p, 250 * s * Z)),
                    Text(QStringLiteral("\u00B0")).font(titleFont(p, 130 * s * Z)).padding(Edge::top, 34 * s),
                })
                .foreground(p.ink),
            p)
                          .tag("weather.temperature");
    }
    std::vector<View> details {
        Text(weatherCodeText(w.code)).font(textFont(p, 68 * s * Z, Weight::semibold)).foreground(p.ink),
    };
    if (!w.days.empty()) {
        const DayForecast& today = w.days.front();
        details.push_back(Text(QStringLiteral("High ") + degreesText(today.high) + QStringLiteral("  \u00B7  Low ")
            + degreesText(today.low))
                              .font(textFont(p, 46 * s * Z, Weight::regular).monospacedDigit())
                              .foreground(p.secondary));
    }
    details.push_back(Text(detailsLine(w, rain, compact))
                          .font(textFont(p, 46 * s * Z, Weight::regular).monospacedDigit())
                          .foreground(p.secondary)
                          .minimumScaleFactor(0.8)
                          .tag("weather.details"));

    std::vector<View> columns;
    const size_t shown = std::min(w.days.size(), size_t(compact ? 4 : 5));
    for (size_t i = 0; i < shown; ++i)
        columns.push_back(forecastColumn(w.days[i], rain, p, s, calendar));

    return {
        onPhotoShadow(Text(w.placeName).font(titleFont(p, 104 * s * Z)).foreground(p.ink).lineLimit(1), p)
            .tag("weather.place"),
        Spacer(0),
        HStack(VAlign::center, 56 * s,
            {
                onPhotoShadow(WeatherIcon(w.code, w.isDay, 250 * s), p),
                temperature,
                onPhotoShadow(VStack(HAlign::leading, 14 * s, std::move(details)).lineLimit(1), p),
            })
            .tag("weather.now"),
        Spacer(0),
        Rule().padding(Edge::bottom, 36 * s),
        HStack(VAlign::top, 0, std::move(columns)).tag("weather.forecast"),
    };
}

std::vector<View> withoutWeather(const DashSnapshot& snapshot, const CardPalette& p, double s)
{
    const double Z = p.zoom;
    const QString message = snapshot.settings.place ? QStringLiteral("The forecast didn't load this time.")
                                                    : QStringLiteral("Pick a place in Sources \u203A Weather.");
    return {
        onPhotoShadow(Text(QStringLiteral("Weather")).font(titleFont(p, 120 * s * Z)).foreground(p.ink), p),
        Rule().padding(Edges::vertical(), 44 * s),
        onPhotoShadow(
            Text(message).font(textFont(p, 60 * s * Z, Weight::regular)).foreground(p.secondary).tag("weather.message"),
            p),
        Spacer(0),
    };
}

} // namespace

View WeatherCard(const DashSnapshot& snapshot, const CardLayout& layout)
{
    return EnvironmentReader([snapshot, layout](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const LocalCalendar& calendar = cardCalendar(env);
        const double s = layout.scale();
        const bool rain = snapshot.settings.setupForKind(CardKind::weather).rain;
        std::vector<View> column = snapshot.weather
            ? withWeather(*snapshot.weather, rain, layout.compact, p, s, calendar)
            : withoutWeather(snapshot, p, s);
        column.push_back(CardFooter::forCard(snapshot, CardKind::weather, calendar).body().padding(Edge::top, 24 * s));
        return VStack(HAlign::leading, 0, std::move(column)).padding(cardMargins(layout));
    });
}

} // namespace korvel
