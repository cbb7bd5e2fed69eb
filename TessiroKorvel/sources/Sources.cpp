#include "TessiroKorvel/sources/Sources.h"

namespace korvel {

Sources::Sources(std::shared_ptr<Clock> clock, LocalCalendar calendar, Services services)
    : Sources(clock, std::move(calendar), services, HttpClient::Options(), LocationFinder::geoclue(services.desktopId))
{
}

Sources::Sources(std::shared_ptr<Clock> clock, LocalCalendar calendar, Services services, HttpClient::Options options,
    LocationFinder::SourceFactory positions)
    : m_clock(clock)
    , m_http(std::make_shared<HttpClient>(clock, std::move(options)))
    , m_weather(m_http, std::move(calendar), services.forecast)
    , m_news(m_http, clock)
    , m_places(Geocoder(m_http, services.places))
    , m_geocoder(m_http, services.places)
    , m_positions(std::move(positions))
{
}

QCoro::Task<WeatherReport> Sources::weatherReport(WeatherPlace place, TempUnit unit)
{
    return m_weather.report(std::move(place), unit);
}

std::unique_ptr<LocationFinder> Sources::makeLocationFinder(QObject* parent) const
{
    return std::make_unique<LocationFinder>(m_clock, m_geocoder, m_positions, parent);
}

} // namespace korvel
