#pragma once

#include <QColor>
#include <QString>

namespace korvel {

// How a window is drawn: its best match among the dark and light appearances, or neither
// (a high-contrast theme that matches no name).
enum class Appearance { dark, light, neither };

// A colour with a dark-mode and a light-mode value; anything but a dark appearance takes the light one.
struct DynamicColor
{
    QColor dark;
    QColor light;

    QColor resolved(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }
    bool operator==(const DynamicColor&) const = default;
};

// From two "#RRGGBB" texts, read leniently.
DynamicColor dynamicColor(const QString& darkHex, const QString& lightHex);

} // namespace korvel
