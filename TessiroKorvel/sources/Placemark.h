#pragma once

#include <QString>
#include <optional>

namespace korvel {

// What a geocoding service says of one place, in the terms the place naming reads.
struct Placemark
{
    struct Location
    {
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Location&) const = default;
    };

    std::optional<Location> location;
    std::optional<QString> locality; // the town or city
    std::optional<QString> name;
    std::optional<QString> administrativeArea; // the state or region
    std::optional<QString> isoCountryCode; // "US"
    std::optional<QString> country;

    bool operator==(const Placemark&) const = default;
};

} // namespace korvel
