/*
 * Turns typed text such as "Springfield, IL" into weather places. findPlaces splits the text on
 * commas, keeps the first piece as the name and passes the rest as qualifiers, expanding
 * two-letter US state codes through usStateNames. It then awaits the Geocoder. placeName turns
 * each placemark into a WeatherPlace, dropping any whose label was already produced, so the list
 * keeps the geocoder's order without duplicates.
 */
#include "TessiroKorvel/sources/PlaceSearch.h"

#include "TessiroKorvel/sources/WeatherService.h"

#include <QStringList>

namespace korvel {

namespace {

// Spaces and tabs only: a line break inside a piece is the user's.
QString trimmedOfBlanks(const QString& piece)
{
    // Only the ends are trimmed: "  New York " becomes "New York", and a piece of only blanks
    // becomes empty.
    qsizetype start = 0;
    qsizetype end = piece.size();
    while (start < end && (piece[start] == u' ' || piece[start] == u'\t'))
        ++start;
    while (end > start && (piece[end - 1] == u' ' || piece[end - 1] == u'\t'))
        --end;
    return piece.mid(start, end - start);
}

} // namespace

PlaceSearch::PlaceSearch(Geocoder geocoder)
    : m_geocoder(std::move(geocoder))
{
}

QCoro::Task<std::vector<WeatherPlace>> PlaceSearch::findPlaces(QString typed)
{
    QStringList pieces;
    // SkipEmptyParts drops only truly empty pieces. ", Paris" starts with Paris, while "  , Paris"
    // keeps a blank first piece that trims to empty.
    for (const QString& piece : typed.split(u',', Qt::SkipEmptyParts))
        pieces << trimmedOfBlanks(piece);
    // With no name there is no search, and the result is an empty list, not a failure.
    if (pieces.isEmpty() || pieces.front().isEmpty())
        co_return std::vector<WeatherPlace>();
    // "Denver, CO" is looked up as Denver in Colorado; the name itself as typed.
    const QString name = pieces.front();
    QStringList within;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // Codes match in any case, so "co" and "CO" both become Colorado. Any other piece, such as
        // a country, is passed on trimmed but otherwise as typed.
        const auto state = usStateNames().find(pieces[i].toUpper());
        within << (state != usStateNames().end() ? state->second : pieces[i]);
    }

    const std::optional<std::vector<Placemark>> placemarks = co_await m_geocoder.search(name, within);
    // nullopt from the geocoder is a failure reported with the text as typed; an empty list is
    // returned as no places.
    if (!placemarks)
        throw WeatherService::Failure::noResults(typed);
    // taken collects labels across all placemarks of this search, so two placemarks with the same
    // label give one place.
    std::set<QString> taken;
    std::vector<WeatherPlace> places;
    for (const Placemark& placemark : *placemarks) {
        if (auto place = placeName(placemark, name, taken))
            places.push_back(std::move(*place));
    }
    co_return places;
}

std::optional<WeatherPlace> PlaceSearch::placeName(
    const Placemark& placemark, const QString& fallback, std::set<QString>& taken)
{
    // A placemark without coordinates cannot be used for weather and is skipped.
    if (!placemark.location)
        return std::nullopt;
    QStringList detail;
    if (placemark.administrativeArea)
        detail << *placemark.administrativeArea;
    // The country is added except for US placemarks, where the state alone is the detail: a US
    // placemark gives "Colorado", while others give their area followed by the country.
    if (placemark.country && placemark.isoCountryCode != QStringLiteral("US"))
        detail << *placemark.country;
    // The name prefers the locality, then the placemark's own name, then the typed name.
    WeatherPlace place {
        placemark.locality   ? *placemark.locality
            : placemark.name ? *placemark.name
                             : fallback,
        detail.join(QStringLiteral(", ")),
        placemark.location->latitude,
        placemark.location->longitude,
    };
    // insert fails for a label already taken, which drops the later duplicate.
    if (!taken.insert(place.label()).second)
        return std::nullopt;
    return place;
}

const std::map<QString, QString>& PlaceSearch::usStateNames()
{
    // Keys are upper-case two-letter codes, DC among them, so findPlaces upper-cases each piece
    // before the lookup.
    static const std::map<QString, QString> names {
        { QStringLiteral("AL"), QStringLiteral("Alabama") },
        { QStringLiteral("AK"), QStringLiteral("Alaska") },
        { QStringLiteral("AZ"), QStringLiteral("Arizona") },
        { QStringLiteral("AR"), QStringLiteral("Arkansas") },
        { QStringLiteral("CA"), QStringLiteral("California") },
        { QStringLiteral("CO"), QStringLiteral("Colorado") },
        { QStringLiteral("CT"), QStringLiteral("Connecticut") },
        { QStringLiteral("DE"), QStringLiteral("Delaware") },
        { QStringLiteral("DC"), QStringLiteral("District of Columbia") },
        { QStringLiteral("FL"), QStringLiteral("Florida") },
        { QStringLiteral("GA"), QStringLiteral("Georgia") },
        { QStringLiteral("HI"), QStringLiteral("Hawaii") },
        { QStringLiteral("ID"), QStringLiteral("Idaho") },
        { QStringLiteral("IL"), QStringLiteral("Illinois") },
        { QStringLiteral("IN"), QStringLiteral("Indiana") },
        { QStringLiteral("IA"), QStringLiteral("Iowa") },
        { QStringLiteral("KS"), QStringLiteral("Kansas") },
        { QStringLiteral("KY"), QStringLiteral("Kentucky") },
        { QStringLiteral("LA"), QStringLiteral("Louisiana") },
        { QStringLiteral("ME"), QStringLiteral("Maine") },
        { QStringLiteral("MD"), QStringLiteral("Maryland") },
        { QStringLiteral("MA"), QStringLiteral("Massachusetts") },
        { QStringLiteral("MI"), QStringLiteral("Michigan") },
        { QStringLiteral("MN"), QStringLiteral("Minnesota") },
        { QStringLiteral("MS"), QStringLiteral("Mississippi") },
        { QStringLiteral("MO"), QStringLiteral("Missouri") },
        { QStringLiteral("MT"), QStringLiteral("Montana") },
        { QStringLiteral("NE"), QStringLiteral("Nebraska") },
        { QStringLiteral("NV"), QStringLiteral("Nevada") },
        { QStringLiteral("NH"), QStringLiteral("New Hampshire") },
        { QStringLiteral("NJ"), QStringLiteral("New Jersey") },
        { QStringLiteral("NM"), QStringLiteral("New Mexico") },
        { QStringLiteral("NY"), QStringLiteral("New York") },
        { QStringLiteral("NC"), QStringLiteral("North Carolina") },
        { QStringLiteral("ND"), QStringLiteral("North Dakota") },
        { QStringLiteral("OH"), QStringLiteral("Ohio") },
        { QStringLiteral("OK"), QStringLiteral("Oklahoma") },
        { QStringLiteral("OR"), QStringLiteral("Oregon") },
        { QStringLiteral("PA"), QStringLiteral("Pennsylvania") },
        { QStringLiteral("RI"), QStringLiteral("Rhode Island") },
        { QStringLiteral("SC"), QStringLiteral("South Carolina") },
        { QStringLiteral("SD"), QStringLiteral("South Dakota") },
        { QStringLiteral("TN"), QStringLiteral("Tennessee") },
        { QStringLiteral("TX"), QStringLiteral("Texas") },
        { QStringLiteral("UT"), QStringLiteral("Utah") },
        { QStringLiteral("VT"), QStringLiteral("Vermont") },
        { QStringLiteral("VA"), QStringLiteral("Virginia") },
        { QStringLiteral("WA"), QStringLiteral("Washington") },
        { QStringLiteral("WV"), QStringLiteral("West Virginia") },
        { QStringLiteral("WI"), QStringLiteral("Wisconsin") },
        { QStringLiteral("WY"), QStringLiteral("Wyoming") },
    };
    return names;
}

} // namespace korvel
