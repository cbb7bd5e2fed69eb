#pragma once

#include "TessiroKorvel/cards/layout/View.h"

#include <QColor>
#include <QString>

namespace korvel {

struct WeatherIconColors
{
    QColor primary;
    QColor secondary; // the second and third layers
};

// The layer colours of a weather symbol, by its name alone; `cloud` is the palette's.
WeatherIconColors weatherIconColors(const QString& symbolName, const QColor& cloud);

// The symbol of a WMO code, by day or by night, `size` points high as a font would set it.
layout::View WeatherIcon(int code, bool isDay, double size);

} // namespace korvel
