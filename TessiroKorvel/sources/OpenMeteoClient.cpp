/*
 * Fetches a place's current weather and seven-day forecast with one GET to the forecast service
 * and turns the JSON answer into a WeatherReport. report builds the URL with forecastUrl, waits on
 * the shared HttpClient, rejects any status but 200, then parses the body through
 * OpenMeteo::Reply::fromJson and hands the result to makeReport. makeReport is static and does no
 * I/O. It turns the service's place-local date strings into Moments using the reply's UTC offset,
 * or the LocalCalendar when that offset is out of range. It keeps only the days whose date, code,
 * high and low are all present.
 */
#include "TessiroKorvel/sources/OpenMeteoClient.h"

#include "TessiroKorvel/model/KorvelLog.h"
#include "TessiroKorvel/sources/DayNoon.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/WeatherService.h"

#include <QDate>
#include <QTime>
#include <QUrlQuery>

namespace korvel {

using namespace std::chrono_literals;

namespace {

// The widest offset a time zone can have.
constexpr int maxZoneOffset = 18 * 3600;

// A wall time at the place: at its fixed offset when the service gave a usable
// one, else in the computer's own zone.
std::optional<Moment> placeTime(QDate date, QTime time, int offset, bool offsetUsable, const LocalCalendar& calendar)
{
    // An unparsable date or time string arrives here as an invalid QDate or QTime, so a bad entry
    // gives no moment rather than a wrong one.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // With an out-of-range offset, the wall time is read in the computer's own zone through the
    // calendar, which may not be the place's zone.
    if (!offsetUsable)
        return calendar.date(date.year(), date.month(), date.day(), time.hour(), time.minute());
    // Days since the epoch are counted with Julian day numbers, which involve no time zone.
    const double days = double(date.toJulianDay() - QDate(1970, 1, 1).toJulianDay());
    // UTC seconds are the days times 86400, plus the seconds into the day, minus the offset. For
    // example, two days past the epoch at 06:00 with offset 3600 gives 2*86400 + 21600 - 3600 =
    // 190800.
    return Moment::fromUnix(days * 86400 + time.msecsSinceStartOfDay() / 1000 - offset);
}

std::optional<Moment> placeDay(const QString& text, int offset, bool offsetUsable, const LocalCalendar& calendar)
{
    // Only the exact ten-character "yyyy-MM-dd" length is tried; a string that also carries a time
    // gives no day.
    if (text.size() != 10)
        return std::nullopt;
    // A day is anchored at the place's midnight; makeReport later moves it with dayNoon.
    return placeTime(
        QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), offset, offsetUsable, calendar);
}

std::optional<Moment> placeMinute(const QString& text, int offset, bool offsetUsable, const LocalCalendar& calendar)
{
    // Needs the 16-character date-T-time shape with the T at index 10: the date is the first ten
    // characters and the time is the five after the T.
    if (text.size() != 16 || text[10] != u'T')
        return std::nullopt;
    return placeTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")),
        QTime::fromString(text.mid(11), QStringLiteral("HH:mm")), offset, offsetUsable, calendar);
}

// Entry i of a parallel list; a list shorter than the days counts as null there.
template <class T> std::optional<T> entry(const std::vector<std::optional<T>>& list, std::size_t i)
{
    // A short list gives nullopt, the same as an explicit null, so lists of unequal length drop
    // days instead of reading out of range.
    return i < list.size() ? list[i] : std::nullopt;
}

} // namespace

OpenMeteoClient::OpenMeteoClient(std::shared_ptr<HttpClient> http, LocalCalendar calendar, QUrl service)
    : m_http(std::move(http))
    , m_calendar(std::move(calendar))
    , m_service(std::move(service))
{
}

QUrl OpenMeteoClient::defaultService()
{
    // The base address comes from a build-time macro; forecastUrl replaces its path, so only
    // scheme, host and port matter.
    return QUrl(QStringLiteral(KORVEL_FORECAST_SERVICE));
}

QUrl OpenMeteoClient::forecastUrl(const QUrl& service, const WeatherPlace& place, TempUnit unit)
{
    const bool fahrenheit = unit == TempUnit::fahrenheit;
    QUrl url = service;
    // setPath overwrites any path the service URL carried.
    url.setPath(QStringLiteral("/v1/forecast"));
    QUrlQuery query;
    // Coordinates are sent with four decimals, about eleven metres, so places closer than that
    // round to the same request.
    query.addQueryItem(QStringLiteral("latitude"), QString::asprintf("%.4f", place.latitude));
    query.addQueryItem(QStringLiteral("longitude"), QString::asprintf("%.4f", place.longitude));
    query.addQueryItem(QStringLiteral("current"),
        QStringLiteral("temperature_2m,apparent_temperature,weather_code,is_day,wind_speed_10m,relative_humidity_2m"));
    query.addQueryItem(QStringLiteral("daily"),
        QStringLiteral(
            "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max,sunrise,sunset"));
    query.addQueryItem(QStringLiteral("timezone"), QStringLiteral("auto"));
    query.addQueryItem(QStringLiteral("forecast_days"), QStringLiteral("7"));
    // The temperature unit also picks the wind unit: fahrenheit goes with mph, celsius with km/h.
    // The service converts, so makeReport copies the numbers as they come.
    query.addQueryItem(
        QStringLiteral("temperature_unit"), fahrenheit ? QStringLiteral("fahrenheit") : QStringLiteral("celsius"));
    query.addQueryItem(QStringLiteral("wind_speed_unit"), fahrenheit ? QStringLiteral("mph") : QStringLiteral("kmh"));
    url.setQuery(query);
    return url;
}

QCoro::Task<WeatherReport> OpenMeteoClient::report(WeatherPlace place, TempUnit unit)
{
    // Members copied first: the client may be gone once this task waits.
    const std::shared_ptr<HttpClient> http = m_http;
    const LocalCalendar calendar = m_calendar;
    HttpClient::Request request;
    request.url = forecastUrl(m_service, place, unit);
    // The reply body is capped at maxReplyBytes, one mebibyte.
    request.limits = HttpClient::Limits { 30s, 20s, maxReplyBytes };
    const HttpClient::Response response = co_await http->get(std::move(request));
    // The status is checked before parsing, so an error page's body is never read as a forecast.
    if (response.status != 200)
        throw WeatherService::Failure::bad(QStringLiteral("HTTP ") + QString::number(response.status));
    OpenMeteo::Reply reply;
    // Only JsonError is caught. It is logged with its JSON path and reason, then replaced by an
    // HttpError, so callers see one kind of content failure.
    try {
        reply = OpenMeteo::Reply::fromJson(parseJson(response.body));
    } catch (const JsonError& error) {
        qCWarning(lcKorvel) << "The forecast could not be read at" << error.path().c_str() << ":"
                            << error.reason().c_str();
        throw HttpError::unexpectedContent(QStringLiteral("the weather service's answer couldn't be read"));
    }
    // The fetch time is taken after the answer arrived, not when the request started.
    co_return makeReport(reply, place, unit, calendar, Moment::now());
}

WeatherReport OpenMeteoClient::makeReport(const OpenMeteo::Reply& reply, const WeatherPlace& place, TempUnit unit,
    const LocalCalendar& calendar, Moment fetched)
{
    const int offset = reply.utc_offset_seconds;
    // Offsets beyond ±18 hours (64800 seconds) are not used. 7200 is usable; 90000 is not, and it
    // switches every date to the computer's zone.
    const bool offsetUsable = offset >= -maxZoneOffset && offset <= maxZoneOffset;
    const OpenMeteo::Reply::Daily& daily = reply.daily;

    WeatherReport report;
    report.placeName = place.name;
    report.unit = unit;
    report.fetched = fetched;
    report.temperature = reply.current.temperature_2m;
    report.feelsLike = reply.current.apparent_temperature;
    report.code = reply.current.weather_code;
    // Only an exact 1 means day; 0 or any other number gives night.
    report.isDay = reply.current.is_day == 1;
    report.windSpeed = reply.current.wind_speed_10m;
    report.humidity = reply.current.relative_humidity_2m;
    // The time list drives the days. The other lists are indexed alongside it, and their entries
    // past its length are ignored.
    for (std::size_t i = 0; i < daily.time.size(); ++i) {
        const std::optional<Moment> day = placeDay(daily.time[i], offset, offsetUsable, calendar);
        const std::optional<int> code = entry(daily.weather_code, i);
        const std::optional<double> high = entry(daily.temperature_2m_max, i);
        const std::optional<double> low = entry(daily.temperature_2m_min, i);
        // A day missing its date, code, high or low is left out entirely rather than shown with
        // gaps, so days may hold fewer than seven entries.
        if (!day || !code || !high || !low)
            continue;
        DayForecast forecast;
        forecast.date = dayNoon(*day, calendar);
        forecast.code = *code;
        forecast.high = *high;
        forecast.low = *low;
        // An absent precipitation list leaves precipChance unset on every day; a short list or a
        // null entry leaves it unset on that day only.
        if (daily.precipitation_probability_max)
            forecast.precipChance = entry(*daily.precipitation_probability_max, i);
        report.days.push_back(forecast);
    }
    // Sunrise and sunset come from the first daily entry only. An absent or empty list, or an
    // unparsable first entry, leaves them unset.
    const auto firstTime = [&](const std::optional<std::vector<QString>>& list) -> std::optional<Moment> {
        if (!list || list->empty())
            return std::nullopt;
        return placeMinute(list->front(), offset, offsetUsable, calendar);
    };
    report.sunrise = firstTime(daily.sunrise);
    report.sunset = firstTime(daily.sunset);
    report.fromApple = false;
    return report;
}

} // namespace korvel
