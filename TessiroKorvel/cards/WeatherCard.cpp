/*
 * Builds the weather card. With a report, withWeather lays out the place name, a large current row
 * and, under a rule, one forecastColumn per day. The current row holds the symbol, the
 * whole-degree temperature, a description, today's high and low, and a details line. Compact mode
 * shows up to four forecast columns, otherwise up to five. Without a report, withoutWeather shows
 * a heading and a message. WeatherCard appends the footer to either branch. The card setup's rain
 * switch decides whether any chance-of-rain text is drawn.
 */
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

// Two spaces on each side of the middle dot set the parts clearly apart.
const QString dotSeparator = QStringLiteral("  \u00B7  ");

// Feels-like, the chance of rain today and (unless compact) the wind; a value that is
// not a number drops its part.
QString detailsLine(const WeatherReport& w, bool rain, bool compact)
{
    QStringList parts;
    if (roundedWhole(w.feelsLike))
        parts << QStringLiteral("Feels ") + degreesText(w.feelsLike);
    // Today's rain chance is listed from 10% upward: 8% is left out, while 10% reads "10% rain".
    if (rain && !w.days.empty() && w.days.front().precipChance && *w.days.front().precipChance >= 10)
        parts << QString::number(*w.days.front().precipChance) + QStringLiteral("% rain");
    if (!compact) {
        // The wind unit follows the temperature unit: km/h with Celsius, mph otherwise.
        if (const auto wind = roundedWhole(w.windSpeed))
            parts << QStringLiteral("Wind %1 %2")
                         .arg(*wind)
                         .arg(w.unit == TempUnit::celsius ? QStringLiteral("km/h") : QStringLiteral("mph"));
    }
    // If every part drops, the result is an empty string, and withWeather still adds its Text.
    return parts.join(dotSeparator);
}

View forecastColumn(const DayForecast& day, bool rain, const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    // A day's column shows its rain chance only from 20% upward. Otherwise that line holds a
    // single space, so the line still takes its place in the column.
    const bool showRain = rain && day.precipChance && *day.precipChance >= 20;
    return card
        .shadowed(fullWidth(
            VStack(HAlign::center, 14 * s,
                {
                    Text(card.calendar.format(day.date, QStringLiteral("EEE")))
                        .font(card.text(48, Weight::semibold))
                        .foreground(p.ink),
                    WeatherIcon(day.code, true, 84 * s).frame(std::nullopt, 100 * s),
                    Text(degreesText(day.high) + QStringLiteral(" / ") + degreesText(day.low))
                        .font(card.text(46, Weight::medium).monospacedDigit())
                        .foreground(p.ink),
                    Text(showRain ? QString::number(*day.precipChance) + QStringLiteral("% rain") : QStringLiteral(" "))
                        .font(card.text(36, Weight::regular).monospacedDigit())
                        .foreground(p.onPhoto ? p.secondary : weatherRain())
                        .tag("weather.rain"),
                }),
            Alignment::center()))
        .tag("weather.column");
}

std::vector<View> withWeather(const WeatherReport& w, bool rain, const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    const bool compact = card.layout.compact;
    View temperature;
    // The temperature is left out entirely when it cannot be rounded to a whole number. The degree
    // sign is a separate, smaller title Text, pushed down 34 × s inside a top-aligned row.
    if (const auto whole = roundedWhole(w.temperature)) {
        temperature
            = card.shadowed(HStack(VAlign::top, 4 * s,
                                {
                                    Text(QString::number(*whole)).font(card.title(250)),
                                    Text(QStringLiteral("\u00B0")).font(card.title(130)).padding(Edge::top, 34 * s),
                                })
                                .foreground(p.ink))
                  .tag("weather.temperature");
    }
    std::vector<View> details {
        Text(weatherCodeText(w.code)).font(card.text(68, Weight::semibold)).foreground(p.ink),
    };
    // The high and low line needs days[0]. With no days, only the description and the details line
    // remain, and the forecast row has no columns.
    if (!w.days.empty()) {
        const DayForecast& today = w.days.front();
        details.push_back(Text(QStringLiteral("High ") + degreesText(today.high) + QStringLiteral("  \u00B7  Low ")
            + degreesText(today.low))
                              .font(card.text(46, Weight::regular).monospacedDigit())
                              .foreground(p.secondary));
    }
    details.push_back(Text(detailsLine(w, rain, compact))
                          .font(card.text(46, Weight::regular).monospacedDigit())
                          .foreground(p.secondary)
                          .minimumScaleFactor(0.8)
                          .tag("weather.details"));

    std::vector<View> columns;
    // The count stays within the days on hand: 7 days give 4 columns in compact mode and 5
    // otherwise, while 3 days give 3.
    const size_t shown = std::min(w.days.size(), size_t(compact ? 4 : 5));
    for (size_t i = 0; i < shown; ++i)
        columns.push_back(forecastColumn(w.days[i], rain, card));

    return {
        card.shadowed(Text(w.placeName).font(card.title(104)).foreground(p.ink).lineLimit(1)).tag("weather.place"),
        Spacer(0),
        HStack(VAlign::center, 56 * s,
            {
                card.shadowed(WeatherIcon(w.code, w.isDay, 250 * s)),
                temperature,
                card.shadowed(VStack(HAlign::leading, 14 * s, std::move(details)).lineLimit(1)),
            })
            .tag("weather.now"),
        Spacer(0),
        Rule().padding(Edge::bottom, 36 * s),
        HStack(VAlign::top, 0, std::move(columns)).tag("weather.forecast"),
    };
}

std::vector<View> withoutWeather(const CardContext& card)
{
    const double s = card.s;
    const CardPalette& p = card.p;
    // With a place set but no report, the message says the forecast did not load; with no place,
    // it asks the user to pick one.
    const QString message = card.snapshot().settings.place ? QStringLiteral("The forecast didn't load this time.")
                                                           : QStringLiteral("Pick a place in Sources \u203A Weather.");
    return {
        card.shadowed(Text(QStringLiteral("Weather")).font(card.title(120)).foreground(p.ink)),
        Rule().padding(Edges::vertical(), 44 * s),
        card.shadowed(
            Text(message).font(card.text(60, Weight::regular)).foreground(p.secondary).tag("weather.message")),
        Spacer(0),
    };
}

} // namespace

View WeatherCard(const CardContext& card)
{
    const DashSnapshot& snapshot = card.snapshot();
    const bool rain = card.setup().rain;
    // snapshot.weather is optional: a report selects withWeather, and its absence selects
    // withoutWeather.
    std::vector<View> column = snapshot.weather ? withWeather(*snapshot.weather, rain, card) : withoutWeather(card);
    // The footer is appended after either branch, with 24 × s above it.
    column.push_back(cardFooter(card).padding(Edge::top, 24 * card.s));
    return VStack(HAlign::leading, 0, std::move(column)).shrinkToFit().padding(cardMargins(card.layout));
}

} // namespace korvel
