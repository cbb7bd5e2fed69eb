/*
 * Text helpers and the footer strip of basic cards. forCard decides from the snapshot and the
 * kind's setup which parts show. body builds a view that reads palette and calendar from the
 * layout environment when laid out. CountdownTags offers two tags, then one, then nothing, and
 * keeps the first option that fits.
 */
#include "TessiroKorvel/cards/CardFooter.h"

#include "TessiroKorvel/cards/CardText.h"
#include "TessiroKorvel/cards/layout/Symbol.h"
#include "TessiroKorvel/cards/layout/Text.h"
#include "TessiroKorvel/model/DashSnapshot.h"

#include <cmath>

namespace korvel {

std::optional<std::int64_t> roundedWhole(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // std::round takes halves away from zero: 2.5 gives 3 and −2.5 gives −3.
    const double rounded = std::round(value);
    // 2^63 itself does not fit; everything below it does.
    if (rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
        return std::nullopt;
    return std::int64_t(rounded);
}

QString compactTimeText(Moment moment, const LocalCalendar& calendar)
{
    // The locale's hour pattern for the "j" skeleton. If it holds an "a" field, the locale uses a
    // 12-hour clock.
    QString format = calendar.pattern(QStringLiteral("j"));
    if (format.isEmpty())
        format = QStringLiteral("h a");
    const LocalCalendar::Parts parts = calendar.parts(moment);
    if (format.contains(QLatin1Char('a'))) {
        // Midnight and noon read 12, and 13 reads 1. So 21:30 gives "9:30p" and 9:00 gives "9a".
        const int h12 = parts.hour % 12 == 0 ? 12 : parts.hour % 12;
        QString text = parts.minute == 0 ? QString::number(h12) : QString::asprintf("%d:%02d", h12, parts.minute);
        text += parts.hour < 12 ? QLatin1Char('a') : QLatin1Char('p');
        return text;
    }
    // The 24-hour form always keeps the minutes: 21:05 gives "21:05".
    return QString::asprintf("%d:%02d", parts.hour, parts.minute);
}

QString degreesText(double temperature)
{
    const std::optional<std::int64_t> whole = roundedWhole(temperature);
    if (!whole)
        return QStringLiteral("\u2014");
    // 21.6 rounds to 22 and gives "22°". −0.4 rounds to −0, which prints as "0°".
    return QString::number(*whole) + QChar(0x00B0);
}

using namespace layout;

CardFooter CardFooter::forCard(const DashSnapshot& snapshot, CardKind kind, const LocalCalendar& calendar)
{
    const CardSetup setup = snapshot.settings.setupForKind(kind);
    const WeatherReport* weather = nullptr;
    // Weather cards take the report whenever one exists. Other kinds take it only when their setup
    // enables weather.
    if ((kind == CardKind::weather || setup.weather) && snapshot.weather)
        weather = &*snapshot.weather;
    CardFooter footer;
    footer.now = snapshot.now;
    if (setup.countdowns)
        footer.countdowns = snapshot.countdownLines(calendar);
    footer.updated = setup.updated;
    // The provider that filled the weather is credited wherever it shows.
    footer.weatherMark = weather != nullptr;
    footer.weatherFromApple = weather && weather->fromApple;
    return footer;
}

View CardFooter::body() const
{
    // The lambda holds its own copy of the footer, so the view stays valid after this CardFooter
    // is gone.
    return EnvironmentReader([footer = *this](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const LocalCalendar& calendar = cardCalendar(env);
        View updated;
        // The update time is formatted with the environment's calendar, not the one forCard
        // received.
        if (footer.updated)
            updated
                = onPhotoShadow(Text(QStringLiteral("Updated ") + calendar.format(footer.now, QStringLiteral("jmm")))
                                    .font(textFont(p, 30 * p.zoom, Weight::regular))
                                    .foreground(withOpacity(p.secondary, 0.85))
                                    .tag("footer.updated"),
                    p);
        View mark;
        if (footer.weatherMark)
            mark = onPhotoShadow(footer.weatherFromApple ? AppleWeatherMark(26) : OpenMeteoCredit(26), p);
        // Baselines line up on the last line of text. Spacer(24) keeps a minimum gap between the
        // countdowns and the right-hand items.
        return HStack(VAlign::lastTextBaseline, std::nullopt,
            {
                onPhotoShadow(CountdownTags(footer.countdowns, 1.35), p),
                Spacer(24),
                updated,
                mark,
            })
            .tag("footer");
    });
}

View CountdownTags(const std::vector<CountdownLine>& lines, double scale)
{
    std::vector<View> options;
    // Options go widest first. The trailing Empty means some option always fits, so too narrow a
    // width drops the tags instead of squeezing them.
    if (lines.size() >= 2)
        options.push_back(HStack(
            VAlign::lastTextBaseline, 34 * scale, { CountdownTag(lines[0], scale), CountdownTag(lines[1], scale) }));
    if (!lines.empty())
        options.push_back(CountdownTag(lines[0], scale));
    options.push_back(Empty());
    return fullWidth(FirstThatFits(std::move(options), Axis::horizontal), Alignment::leading());
}

View CountdownTag(const CountdownLine& line, double scale)
{
    return EnvironmentReader([line, scale](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        // lineLimit(1) and fixedSize keep each tag at its full one-line width. A tag therefore
        // never wraps, and it either fits whole or its option is passed over.
        return HStack(VAlign::lastTextBaseline, 9 * scale,
            {
                Text(line.lead)
                    .font(textFont(p, 42 * scale * p.zoom, Weight::semibold).monospacedDigit())
                    .foreground(p.accent),
                Text(line.text).font(textFont(p, 28 * scale * p.zoom, Weight::medium)).foreground(p.ink),
            })
            .lineLimit(1)
            .fixedSize()
            .tag("footer.countdown");
    });
}

View AppleWeatherMark(double size)
{
    // The system fonts draw the maker's logo at U+F8FF; here the logo is a symbol set in
    // front of the word, at the size the text would give it.
    return EnvironmentReader([size](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        const Font font = Font::system(size * p.zoom, Weight::medium);
        const QColor colour = withOpacity(p.secondary, 0.85);
        // The symbol is drawn at 0.8 of the font size, and the word carries its own leading space.
        return HStack(VAlign::lastTextBaseline, 0,
            {
                Symbol(QStringLiteral("applelogo"), font.size() * 0.8).foreground(colour),
                Text(QStringLiteral(" Weather")).font(font).foreground(colour),
            })
            .fixedSize()
            .tag("footer.mark");
    });
}

View OpenMeteoCredit(double size)
{
    // Uses the mark's size, weight and faded secondary colour, so either credit fills the same
    // slot alike.
    return EnvironmentReader([size](const Environment& env) {
        const CardPalette& p = cardPalette(env);
        return Text(QStringLiteral("Open-Meteo"))
            .font(Font::system(size * p.zoom, Weight::medium))
            .foreground(withOpacity(p.secondary, 0.85))
            .fixedSize()
            .tag("footer.credit");
    });
}

} // namespace korvel
