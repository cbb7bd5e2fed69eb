/*
 * Turns a WMO weather code into a short English label or into a symbol name. Each function is a
 * plain switch with no shared state. The two switches group codes differently. The text keeps
 * light, moderate and heavy rain or snow apart, while the symbol folds them into a rain,
 * heavy-rain or snow picture. Only codes 0, 1, 2, 80 and 81 choose a day or night symbol. Any
 * other integer, negative or unlisted, reaches the default branch, so both functions return a
 * string for every input.
 */
#include "TessiroKorvel/model/WeatherCode.h"

namespace korvel {

QString weatherCodeText(int code)
{
    // Codes that share a label fall through to it, so 51, 53 and 55 all read "Drizzle" whatever
    // their intensity.
    switch (code) {
    case 0:
        return QStringLiteral("Clear");
    case 1:
        return QStringLiteral("Mostly clear");
    case 2:
        return QStringLiteral("Partly cloudy");
    case 3:
        return QStringLiteral("Overcast");
    case 45:
    case 48:
        return QStringLiteral("Fog");
    case 51:
    case 53:
    case 55:
        return QStringLiteral("Drizzle");
    case 56:
    case 57:
        return QStringLiteral("Freezing drizzle");
    case 61:
        return QStringLiteral("Light rain");
    case 63:
        return QStringLiteral("Rain");
    case 65:
        return QStringLiteral("Heavy rain");
    case 66:
    case 67:
        return QStringLiteral("Freezing rain");
    case 71:
        return QStringLiteral("Light snow");
    case 73:
        return QStringLiteral("Snow");
    case 75:
        return QStringLiteral("Heavy snow");
    case 77:
        return QStringLiteral("Snow grains");
    case 80:
    case 81:
        return QStringLiteral("Showers");
    case 82:
        return QStringLiteral("Heavy showers");
    case 85:
    case 86:
        return QStringLiteral("Snow showers");
    case 95:
        return QStringLiteral("Thunderstorms");
    case 96:
    case 99:
        return QStringLiteral("Storms with hail");
    default:
        // Any code not listed above, such as 4 or -1, ends up here.
        return QStringLiteral("\u2014");
    }
}

QString weatherSymbolName(int code, bool isDay)
{
    switch (code) {
    case 0:
        // By day, codes 0 and 1 share the same sun symbol. By night, 0 adds stars while 1 is a
        // bare moon, so the two differ only after dark.
        return isDay ? QStringLiteral("sun.max.fill") : QStringLiteral("moon.stars.fill");
    case 1:
        return isDay ? QStringLiteral("sun.max.fill") : QStringLiteral("moon.fill");
    case 2:
        return isDay ? QStringLiteral("cloud.sun.fill") : QStringLiteral("cloud.moon.fill");
    case 3:
        return QStringLiteral("cloud.fill");
    case 45:
    case 48:
        return QStringLiteral("cloud.fog.fill");
    case 51:
    case 53:
    case 55:
        return QStringLiteral("cloud.drizzle.fill");
    case 56:
    case 57:
    // Freezing drizzle (56, 57) and freezing rain (66, 67) share the sleet symbol, although their
    // labels differ.
    case 66:
    case 67:
        return QStringLiteral("cloud.sleet.fill");
    case 61:
    case 63:
        return QStringLiteral("cloud.rain.fill");
    // Heavy rain (65) and heavy showers (82) share one symbol, while light and moderate rain (61,
    // 63) share the plain rain symbol above.
    case 65:
    case 82:
        return QStringLiteral("cloud.heavyrain.fill");
    case 71:
    case 73:
    case 75:
    case 77:
    case 85:
    case 86:
        return QStringLiteral("cloud.snow.fill");
    case 80:
    case 81:
        // Showers are the only precipitation whose symbol changes between day and night.
        return isDay ? QStringLiteral("cloud.sun.rain.fill") : QStringLiteral("cloud.moon.rain.fill");
    case 95:
    case 96:
    case 99:
        return QStringLiteral("cloud.bolt.rain.fill");
    default:
        return QStringLiteral("questionmark");
    }
}

} // namespace korvel
