#pragma once

#include "TessiroKorvel/model/DayForecast.h"
#include "TessiroKorvel/model/TempUnit.h"
#include "platform/Moment.h"

#include <QString>
#include <optional>
#include <vector>

namespace korvel {

// The weather at the chosen place with its daily forecast. Temperatures are in `unit`;
// wind is in mph with Fahrenheit and km/h with Celsius.
struct WeatherReport
{
    QString placeName;
    TempUnit unit = TempUnit::fahrenheit;
    Moment fetched;
    double temperature = 0;
    double feelsLike = 0;
    int code = 0; // WMO weather code
    bool isDay = true;
    double windSpeed = 0;
    std::optional<int> humidity; // percent
    std::vector<DayForecast> days; // today first
    std::optional<Moment> sunrise;
    std::optional<Moment> sunset;
    bool fromApple = false; // the system weather service filled it, so its mark is shown
};

} // namespace korvel
