#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/TempUnit.h"
#include "TessiroKorvel/model/WeatherPlace.h"
#include "TessiroKorvel/model/WeatherReport.h"
#include "TessiroKorvel/sources/Geocoder.h"
#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/ICSFeed.h"
#include "TessiroKorvel/sources/LocationFinder.h"
#include "TessiroKorvel/sources/NewsFeeds.h"
#include "TessiroKorvel/sources/OpenMeteoClient.h"
#include "TessiroKorvel/sources/PlaceSearch.h"
#include "platform/Clock.h"
#include "platform/LocalCalendar.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// The outside sources of one run, built once and handed on: one HTTP client
// (so every request to a host shares its connection limit), one news cache, and
// the weather, place and location services on top. What the update run, the
// command line and the settings window call. Main thread only.
class Sources
{
public:
    struct Services
    {
        QUrl forecast = OpenMeteoClient::defaultService();
        Geocoder::Services places;
        QString desktopId = QStringLiteral("korvel"); // the name GeoClue's consent is asked under
    };

    Sources(std::shared_ptr<Clock> clock, LocalCalendar calendar, Services services);
    Sources(std::shared_ptr<Clock> clock, LocalCalendar calendar, Services services, HttpClient::Options options,
        LocationFinder::SourceFactory positions);

    // The weather at a place. The original platform's weather service does not
    // exist here, so it comes straight from the forecast service; a failure is a
    // SourceFailure whose description follows "Weather: " in the snapshot's notes.
    QCoro::Task<WeatherReport> weatherReport(WeatherPlace place, TempUnit unit);

    // What a dashboard snapshot takes of the weather and the news: what came,
    // and the notes for what did not.
    struct SnapshotWeather
    {
        std::optional<WeatherReport> report;
        std::vector<QString> notes; // "Weather: the server took too long to answer"
    };
    struct SnapshotNews
    {
        std::vector<Headline> headlines;
        std::vector<QString> notes; // one per feed that failed, or the one for no feeds
    };
    // The weather at the settings' place, whenever one is chosen; without a place,
    // the note that asks for one when the weather card is drawn.
    QCoro::Task<SnapshotWeather> snapshotWeather(DashSettings settings, bool weatherCardDrawn);
    // The headlines of the settings' feeds: at least 12, so the cards have some to
    // choose from, or the settings' count when it is larger.
    QCoro::Task<SnapshotNews> snapshotNews(DashSettings settings);

    // One subscription's events in [from, to), fetched afresh over the shared client; a
    // failure is a SourceFailure whose description follows the subscription's name and ": ".
    QCoro::Task<std::vector<DashEvent>> subscriptionEvents(ICSSubscription subscription, Moment from, Moment to);

    const std::shared_ptr<HttpClient>& http() const { return m_http; }
    NewsFeeds& news() { return m_news; }
    PlaceSearch& places() { return m_places; }
    // A finder for the settings page, which keeps it while it is shown.
    std::unique_ptr<LocationFinder> makeLocationFinder(QObject* parent = nullptr) const;

private:
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<HttpClient> m_http;
    OpenMeteoClient m_weather;
    NewsFeeds m_news;
    PlaceSearch m_places;
    Geocoder m_geocoder;
    LocationFinder::SourceFactory m_positions;
};

} // namespace korvel
