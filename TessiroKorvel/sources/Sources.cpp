/*
 * Builds the run's outside sources around one HTTP client that the weather, news, place search,
 * geocoder and ICS fetches all share. Weather and news are turned into snapshot parts that carry
 * notes for what failed, with cancellation still passed on. The short constructor delegates with
 * default HTTP options and a GeoClue position source asked under the desktop id.
 */
#include "TessiroKorvel/sources/Sources.h"

#include "platform/AsyncErrors.h"

#include <algorithm>

namespace korvel {

Sources::Sources(std::shared_ptr<Clock> clock, LocalCalendar calendar, Services services)
    : Sources(clock, std::move(calendar), services, HttpClient::Options(), LocationFinder::geoclue(services.desktopId))
{
}

// Each member that takes m_http is declared after it in the header, so the client exists when they
// are built; m_places and m_geocoder each get their own Geocoder over the same client and
// services.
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

QCoro::Task<Sources::SnapshotWeather> Sources::snapshotWeather(DashSettings settings, bool weatherCardDrawn)
{
    SnapshotWeather weather;
    if (!settings.place) {
        if (weatherCardDrawn)
            weather.notes.push_back(QStringLiteral("No weather place chosen yet."));
        co_return weather;
    }
    try {
        weather.report = co_await m_weather.report(*settings.place, settings.tempUnit);
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        weather.notes.push_back(QStringLiteral("Weather: ") + NewsFeeds::problemText(std::current_exception()));
    }
    co_return weather;
}

QCoro::Task<Sources::SnapshotNews> Sources::snapshotNews(DashSettings settings)
{
    SnapshotNews news;
    // With no enabled feed, nothing is fetched and the one note asks for feeds.
    if (std::none_of(
            settings.newsFeeds.begin(), settings.newsFeeds.end(), [](const NewsFeed& feed) { return feed.enabled; })) {
        news.notes.push_back(QStringLiteral("No news feeds chosen yet (Easel \u203A News)."));
        co_return news;
    }
    // The count asked for is at least 12: a setting of 5 asks for 12, a setting of 20 asks for 20.
    NewsFeeds::Merged merged = co_await m_news.headlines(settings.newsFeeds, std::max(settings.newsCount, 12));
    news.headlines = std::move(merged.headlines);
    for (const QString& note : merged.notes)
        news.notes.push_back(note);
    co_return news;
}

QCoro::Task<std::vector<DashEvent>> Sources::subscriptionEvents(ICSSubscription subscription, Moment from, Moment to)
{
    return ICSFeed::subscriptionEvents(ICSFeed::overHttp(m_http), std::move(subscription), from, to);
}

std::unique_ptr<LocationFinder> Sources::makeLocationFinder(QObject* parent) const
{
    // Each call makes a new finder from the shared clock, the geocoder and the position factory;
    // the caller owns it.
    return std::make_unique<LocationFinder>(m_clock, m_geocoder, m_positions, parent);
}

} // namespace korvel
