/*
 * Maps each TessiroColor to four dark/light colour pairs read from one table row, and suggests a
 * colour for a new channel. Every accessor indexes the table by the colour's index, so the rows
 * must keep the enum's order and count.
 */
#include "TessiroKorvel/cards/TessiroColors.h"

#include "TessiroKorvel/cards/CardColor.h"

#include <algorithm>
#include <array>

namespace korvel {

// The dark appearance's colour comes first, the light one second.
DynamicColor dynamicColor(const QString& darkHex, const QString& lightHex)
{
    return { colorFromHex(darkHex), colorFromHex(lightHex) };
}

namespace tessiroColor {

namespace {

// Hex strings for dark and light appearances of the solid, the text on it, the tint and the text
// on the tint.
struct Row
{
    const char* solidDark;
    const char* solidLight;
    const char* onDark; // null: white
    const char* onLight;
    const char* tintDark;
    const char* tintLight;
    const char* tintInkDark;
    const char* tintInkLight;
};

// In the order of TessiroColor's cases.
constexpr std::array<Row, 8> rows { {
    { "#1fb3ad", "#1fb3ad", nullptr, nullptr, "#1e3f3a", "#d8f3ee", "#bdeee9", "#0d5c58" }, // teal
    { "#f0665c", "#f0665c", nullptr, nullptr, "#5a3038", "#fcd9d4", "#fcd9d4", "#8a2b24" }, // coral
    { "#ef7fae", "#ef7fae", nullptr, nullptr, "#55283c", "#fbe2ee", "#fbd3e5", "#7d2449" }, // pink
    { "#f2c14e", "#f2c14e", "#5a3f05", "#5a3f05", "#4a3d1a", "#fdf1cf", "#fdeab5", "#6b4d07" }, // yellow
    { "#7a5070", "#8a5a7a", nullptr, nullptr, "#3b2230", "#efe1ea", "#f3e9e6", "#3b2230" }, // plum
    { "#6aa9e9", "#6aa9e9", nullptr, nullptr, "#1f3550", "#e2effc", "#d3e6fb", "#1d4a7a" }, // blue
    { "#57c785", "#57c785", nullptr, nullptr, "#1d3d2a", "#def5e7", "#cdeedb", "#1f5c35" }, // mint
    { "#6b6066", "#c9c0b3", "#f3e9e6", "#3b2230", "#3a3236", "#efeae1", "#e5ddd3", "#5a5049" }, // gray
} };

// A null entry reads as white; others go through colorFromHex.
QColor read(const char* hex)
{
    return hex ? colorFromHex(QString::fromLatin1(hex)) : QColor(Qt::white);
}

DynamicColor pair(const char* dark, const char* light)
{
    return { read(dark), read(light) };
}

} // namespace

DynamicColor color(TessiroColor c)
{
    // The index must be below 8, the table's size.
    const Row& row = rows[c.index()];
    return pair(row.solidDark, row.solidLight);
}

DynamicColor onColor(TessiroColor c)
{
    const Row& row = rows[c.index()];
    return pair(row.onDark, row.onLight);
}

DynamicColor tint(TessiroColor c)
{
    const Row& row = rows[c.index()];
    return pair(row.tintDark, row.tintLight);
}

DynamicColor tintInk(TessiroColor c)
{
    const Row& row = rows[c.index()];
    return pair(row.tintInkDark, row.tintInkLight);
}

QString title(TessiroColor c)
{
    // Only the first character of the raw value is upper-cased.
    QString name = c.rawValueString();
    name[0] = name[0].toUpper();
    return name;
}

TessiroColor suggestedForChannel(const Channel::Kind& kind, const std::vector<TessiroColor>& inUse)
{
    // Each channel kind has its own preferred colour.
    TessiroColor preferred = TessiroColor::teal;
    switch (kind.kindCase()) {
    case Channel::Kind::Case::dashboard:
        preferred = TessiroColor::teal;
        break;
    case Channel::Kind::Case::photos:
        preferred = TessiroColor::pink;
        break;
    case Channel::Kind::Case::pictures:
        preferred = TessiroColor::yellow;
        break;
    case Channel::Kind::Case::off:
        preferred = TessiroColor::plum;
        break;
    }
    const auto taken = [&](TessiroColor c) { return std::find(inUse.begin(), inUse.end(), c) != inUse.end(); };
    // Preferred if free, else the first free of seven in table order. If all seven are used, the
    // preferred colour is returned even though it is taken.
    if (!taken(preferred))
        return preferred;
    // Gray is never suggested.
    for (TessiroColor c : { TessiroColor::teal, TessiroColor::coral, TessiroColor::pink, TessiroColor::yellow,
             TessiroColor::plum, TessiroColor::blue, TessiroColor::mint })
        if (!taken(c))
            return c;
    return preferred;
}

} // namespace tessiroColor
} // namespace korvel
