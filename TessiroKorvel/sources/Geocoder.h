#pragma once

#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/Placemark.h"

#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// Places by name from the Open-Meteo geocoding service, and the name of a place
// from a reverse-geocoding service with OpenStreetMap Nominatim's interface.
// Both addresses are build settings; tests hand in loopback servers.
class Geocoder
{
public:
    struct Services
    {
        QUrl search = defaultSearch(); // scheme, host and port
        QUrl reverse = defaultReverse();
        QString language = defaultLanguage(); // of the names the services give
    };

    Geocoder(std::shared_ptr<HttpClient> http, Services services);

    // The places whose name is `name`; when `within` is not empty, only those
    // whose region, country or country code is each of its pieces ("Colorado",
    // "United States"). None when nothing matches. Fails with
    // WeatherService::Failure `bad` ("HTTP 400") for a refused request, with
    // HttpError for the transport or an answer that cannot be read.
    QCoro::Task<std::optional<std::vector<Placemark>>> search(QString name, QStringList within);
    // What the service calls the place at a position; none when it knows none.
    // Fails like `search`.
    QCoro::Task<std::optional<Placemark>> reverse(double latitude, double longitude);

    static QUrl defaultSearch();
    static QUrl defaultReverse();
    // The user's language, "en" for the C locale.
    static QString defaultLanguage();

private:
    std::shared_ptr<HttpClient> m_http;
    Services m_services;
};

} // namespace korvel
