#pragma once

#include "TessiroKorvel/model/WeatherPlace.h"
#include "TessiroKorvel/sources/Geocoder.h"
#include "TessiroKorvel/sources/Placemark.h"

#include <QString>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// Finds the weather places for a typed name ("Denver, CO", "Paris, France").
class PlaceSearch
{
public:
    explicit PlaceSearch(Geocoder geocoder);

    // The places found, in the service's order, each named once. Empty without
    // asking when the text names nothing. Fails with WeatherService::Failure
    // `noResults` (the text as typed) when nothing matches, else as the
    // Geocoder fails.
    QCoro::Task<std::vector<WeatherPlace>> findPlaces(QString typed);

    // The weather place a placemark names: its town, else its name, else
    // `fallback`, detailed by region and country (a US place by its state
    // alone). None without a location, or when `taken` holds its label already;
    // the label is added to `taken` otherwise.
    static std::optional<WeatherPlace> placeName(
        const Placemark& placemark, const QString& fallback, std::set<QString>& taken);
    // The 50 states and the District of Columbia by postal code ("CO": "Colorado").
    static const std::map<QString, QString>& usStateNames();

private:
    Geocoder m_geocoder;
};

} // namespace korvel
