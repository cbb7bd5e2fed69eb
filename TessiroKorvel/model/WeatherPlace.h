#pragma once

#include "platform/JsonCodec.h"

namespace korvel {

// The place whose weather the cards show.
struct WeatherPlace
{
    QString name;
    QString detail; // region and country; may be empty
    double latitude = 0;
    double longitude = 0;

    // "Name, detail", or the name alone.
    QString label() const;
    // "52.52,13.405": identifies the place in lists.
    QString identityText() const;
    // A place with a coordinate that is not a finite number could never be saved.
    bool hasFiniteCoordinates() const;

    bool operator==(const WeatherPlace&) const = default;

    // Strict.
    static WeatherPlace fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const WeatherPlace& value, size_t seed = 0) noexcept;

} // namespace korvel
