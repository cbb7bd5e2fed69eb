#pragma once

#include "platform/JsonCodec.h"

#include <QString>
#include <optional>
#include <vector>

namespace korvel::OpenMeteo {

// The forecast service's answer, read strictly: a value of the wrong kind fails
// the whole reading, a number is never read from text. Keys as the service
// writes them.
struct Reply
{
    struct Current
    {
        double temperature_2m = 0;
        double apparent_temperature = 0;
        int weather_code = 0; // WMO
        int is_day = 0;
        double wind_speed_10m = 0;
        std::optional<int> relative_humidity_2m;
    };

    // Parallel lists, entry i of each for day i. Entries may be null.
    struct Daily
    {
        std::vector<QString> time; // "yyyy-MM-dd"
        std::vector<std::optional<int>> weather_code;
        std::vector<std::optional<double>> temperature_2m_max;
        std::vector<std::optional<double>> temperature_2m_min;
        std::optional<std::vector<std::optional<int>>> precipitation_probability_max;
        std::optional<std::vector<QString>> sunrise; // "yyyy-MM-dd'T'HH:mm", local to the place
        std::optional<std::vector<QString>> sunset;
    };

    int utc_offset_seconds = 0;
    Current current;
    Daily daily;

    // Throws JsonError.
    static Reply fromJson(const Json& json, const JsonPath& path = JsonPath());
};

} // namespace korvel::OpenMeteo
