/*
 * Turns a place name into matching places, and a position into a named place, by querying two HTTP
 * services through the shared HttpClient. Both public calls build a query on the configured
 * service address and fetch it under fixed limits, where any status but 200 fails. They then read
 * the JSON through readAnswer, which turns any reading fault into an HttpError. search reads each
 * result strictly into a SearchResult and keeps only those that isWithin accepts; reverse reads
 * the address parts loosely and leaves empty texts unset.
 */
#include "TessiroKorvel/sources/Geocoder.h"

#include "TessiroKorvel/model/KorvelLog.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/WeatherService.h"
#include "platform/JsonReader.h"

#include <QLocale>
#include <QUrlQuery>

namespace korvel {

using namespace std::chrono_literals;

namespace {

// One mebibyte (1,048,576 bytes) is the most body either service's answer may have; a longer one
// fails in the client as too large.
constexpr qint64 maxAnswerBytes = 1024 * 1024;

// One place of the search service's "results", read strictly.
struct SearchResult
{
    QString name;
    double latitude = 0;
    double longitude = 0;
    // Holds the same optional texts as the fields below, gathered so isWithin can test a piece
    // against any of them in one pass.
    std::vector<std::optional<QString>> areas; // admin1 to admin4, country, country_code
    std::optional<QString> admin1;
    std::optional<QString> country;
    std::optional<QString> countryCode;

    // Name, latitude and longitude are required, so a result without them fails the whole answer;
    // the admin levels and country parts may be absent.
    static SearchResult read(const Json& json, const JsonPath& path)
    {
        const JsonReader reader(json, path);
        SearchResult result;
        result.name = reader.required<QString>("name");
        result.latitude = reader.required<double>("latitude");
        result.longitude = reader.required<double>("longitude");
        result.admin1 = reader.optional<QString>("admin1");
        result.country = reader.optional<QString>("country");
        result.countryCode = reader.optional<QString>("country_code");
        result.areas = { result.admin1, reader.optional<QString>("admin2"), reader.optional<QString>("admin3"),
            reader.optional<QString>("admin4"), result.country, result.countryCode };
        return result;
    }

    // True when every non-empty piece equals, ignoring case, at least one known area; an empty
    // list accepts every result. Example: pieces {"colorado", "US"} accept a result with admin1
    // "Colorado" and country_code "US", but reject one whose country code is "CA".
    bool isWithin(const QStringList& pieces) const
    {
        for (const QString& piece : pieces) {
            if (piece.isEmpty())
                continue;
            const bool found = std::any_of(areas.begin(), areas.end(), [&](const std::optional<QString>& area) {
                return area && area->compare(piece, Qt::CaseInsensitive) == 0;
            });
            if (!found)
                return false;
        }
        return true;
    }
};

struct SearchResultList
{
    // Reads the array element by element, giving each its index in the path, so an error names
    // which place was bad.
    static std::vector<SearchResult> read(const Json& json, const JsonPath& path)
    {
        if (!json.is_array())
            throw JsonError::typeMismatch(path, "an array");
        std::vector<SearchResult> results;
        for (std::size_t i = 0; i < json.size(); ++i)
            results.push_back(SearchResult::read(json[i], JsonPath(path, i)));
        return results;
    }
};

// Returns whatever `read` returns. A JSON fault is logged with its path and reason and replaced by
// an HttpError, so callers see only the failures the header promises.
template <class Read> auto readAnswer(const QByteArray& body, const char* what, Read read)
{
    try {
        return read(parseJson(body));
    } catch (const JsonError& error) {
        qCWarning(lcKorvel) << "The" << what << "answer could not be read at" << error.path().c_str() << ":"
                            << error.reason().c_str();
        throw HttpError::unexpectedContent(QStringLiteral("the place service's answer couldn't be read"));
    }
}

// Every answer runs under a 30-second total limit, a 20-second idle limit and the 1 MiB cap; any
// status other than 200, a 404 say, becomes Failure::bad("HTTP 404") instead of an answer to read.
QCoro::Task<QByteArray> fetch(std::shared_ptr<HttpClient> http, QUrl url)
{
    HttpClient::Request request;
    request.url = std::move(url);
    request.limits = HttpClient::Limits { 30s, 20s, maxAnswerBytes };
    // Nominatim's rules ask every program to name itself.
    request.headers = { { "User-Agent", "Tessiro Korvel" } };
    const HttpClient::Response response = co_await http->get(std::move(request));
    if (response.status != 200)
        throw WeatherService::Failure::bad(QStringLiteral("HTTP ") + QString::number(response.status));
    co_return response.body;
}

} // namespace

Geocoder::Geocoder(std::shared_ptr<HttpClient> http, Services services)
    : m_http(std::move(http))
    , m_services(std::move(services))
{
}

QUrl Geocoder::defaultSearch()
{
    return QUrl(QStringLiteral(KORVEL_GEOCODING_SERVICE));
}

QUrl Geocoder::defaultReverse()
{
    return QUrl(QStringLiteral(KORVEL_REVERSE_GEOCODING_SERVICE));
}

QString Geocoder::defaultLanguage()
{
    // QLocale().name() gives a language and a territory, "de_CH" say, of which only "de" is kept;
    // the C locale or an empty name falls back to "en".
    const QString language = QLocale().name().section(u'_', 0, 0);
    return language.isEmpty() || language == QLatin1String("C") ? QStringLiteral("en") : language;
}

QCoro::Task<std::optional<std::vector<Placemark>>> Geocoder::search(QString name, QStringList within)
{
    QUrl url = m_services.search;
    // setPath replaces any path in the configured address, which is why Services holds only a
    // scheme, host and port.
    url.setPath(QStringLiteral("/v1/search"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("name"), name);
    query.addQueryItem(QStringLiteral("count"), QStringLiteral("10"));
    query.addQueryItem(QStringLiteral("language"), m_services.language);
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
    url.setQuery(query);
    const QByteArray body = co_await fetch(m_http, std::move(url));

    const auto results = readAnswer(body, "place search", [](const Json& json) {
        return JsonReader(json, JsonPath()).optional<std::vector<SearchResult>, SearchResultList>("results");
    });
    std::vector<Placemark> placemarks;
    // An answer without "results" counts as no result, so it ends in nullopt, like an answer whose
    // results all fail isWithin.
    for (const SearchResult& result : results.value_or(std::vector<SearchResult>())) {
        if (!result.isWithin(within))
            continue;
        placemarks.push_back(Placemark { Placemark::Location { result.latitude, result.longitude }, result.name,
            result.name, result.admin1, result.countryCode, result.country });
    }
    if (placemarks.empty())
        co_return std::nullopt;
    co_return placemarks;
}

QCoro::Task<std::optional<Placemark>> Geocoder::reverse(double latitude, double longitude)
{
    QUrl url = m_services.reverse;
    url.setPath(QStringLiteral("/reverse"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("format"), QStringLiteral("jsonv2"));
    query.addQueryItem(QStringLiteral("lat"), QString::asprintf("%.6f", latitude));
    query.addQueryItem(QStringLiteral("lon"), QString::asprintf("%.6f", longitude));
    query.addQueryItem(QStringLiteral("zoom"), QStringLiteral("10"));
    query.addQueryItem(QStringLiteral("addressdetails"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("accept-language"), m_services.language);
    url.setQuery(query);
    const QByteArray body = co_await fetch(m_http, std::move(url));

    // The lambda captures latitude and longitude by reference, which holds because readAnswer
    // calls it before returning.
    co_return readAnswer(body, "place naming", [&](const Json& json) -> std::optional<Placemark> {
        const JsonReader reader(json, JsonPath());
        if (reader.contains("error"))
            return std::nullopt; // "Unable to geocode": the sea, say
        Placemark placemark;
        placemark.location = Placemark::Location { latitude, longitude };
        // Turns an empty text into none, so an answer with "state": "" leaves administrativeArea
        // unset rather than blank.
        const auto nonEmpty
            = [](std::optional<QString> text) { return text && !text->isEmpty() ? text : std::nullopt; };
        placemark.name = nonEmpty(reader.optional<QString>("name"));
        if (const Json* address = reader.find("address")) {
            const JsonReader parts(*address, JsonPath(JsonPath(), "address"));
            // The first non-empty key wins: an address with no city but with town "Boulder" gives
            // locality "Boulder", even if a village is also named.
            for (const char* key : { "city", "town", "village", "hamlet", "municipality" }) {
                if ((placemark.locality = nonEmpty(parts.optional<QString>(key))))
                    break;
            }
            placemark.administrativeArea = nonEmpty(parts.optional<QString>("state"));
            placemark.country = nonEmpty(parts.optional<QString>("country"));
            // The code is upper-cased, so "de" becomes "DE".
            if (const auto code = nonEmpty(parts.optional<QString>("country_code")))
                placemark.isoCountryCode = code->toUpper();
        }
        return placemark;
    });
}

} // namespace korvel
