/*
 * Turns Qt Positioning's signal-driven position source into awaitable requests. locate makes the
 * source on first use, parks each caller's Completion in m_waiting, and asks the source for an
 * update only when the first caller arrives. onPosition resolves every parked completion at once,
 * and onError or the destructor fails them all at once. Each caller races its own completion
 * against its own 30-second limit. currentPlace adds reverse geocoding on top of locate.
 */
#include "TessiroKorvel/sources/LocationFinder.h"

#include "TessiroKorvel/model/KorvelLog.h"
#include "platform/Async.h"

#include <QGeoPositionInfo>
#include <QPointer>

namespace korvel {

namespace {

// Wraps the completion in a task so that withTimeout can race it.
QCoro::Task<QGeoCoordinate> waitFor(Completion<QGeoCoordinate> position)
{
    co_return co_await position;
}

bool isDenial(QGeoPositionInfoSource::Error error)
{
    // Closed: the user switched location services off while we asked.
    return error == QGeoPositionInfoSource::AccessError || error == QGeoPositionInfoSource::ClosedError;
}

} // namespace

LocationFinder::Failure::Failure(Kind kind)
    : m_kind(kind)
{
    setWhat();
}

QString LocationFinder::Failure::description() const
{
    switch (m_kind) {
    case Kind::denied:
        return QStringLiteral(
            "location access is off for Tessiro Korvel (location services are off in the system settings)");
    case Kind::unavailable:
        return QStringLiteral("this computer has no location service");
    case Kind::timedOut:
        return QStringLiteral("this computer's location wasn't found within 30 seconds");
    }
    return {};
}

LocationFinder::SourceFactory LocationFinder::geoclue(QString desktopId)
{
    return [desktopId](QObject* parent) {
        return QGeoPositionInfoSource::createSource(
            QStringLiteral("geoclue2"), { { QStringLiteral("desktopId"), desktopId } }, parent);
    };
}

LocationFinder::LocationFinder(std::shared_ptr<Clock> clock, Geocoder geocoder, SourceFactory factory, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_geocoder(std::move(geocoder))
    , m_factory(std::move(factory))
{
}

LocationFinder::~LocationFinder()
{
    // Callers still waiting when the finder goes away end with unavailable instead of waiting out
    // their limit.
    failAll(Failure::Kind::unavailable);
}

QCoro::Task<QGeoCoordinate> LocationFinder::locate()
{
    if (!m_source) {
        // A missing factory counts the same as a factory that returns null.
        m_source = m_factory ? m_factory(this) : nullptr;
        if (!m_source)
            throw Failure(Failure::Kind::unavailable);
        connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, &LocationFinder::onPosition);
        connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, &LocationFinder::onError);
        // A town's worth of accuracy is all the weather needs.
        m_source->setPreferredPositioningMethods(QGeoPositionInfoSource::NonSatellitePositioningMethods);
    }
    // A source that has already reported a denial fails new requests at once, rather than making
    // them wait out the full limit.
    if (isDenial(m_source->error()))
        throw Failure(Failure::Kind::denied);

    // Completions that already ended by timeout or cancellation are dropped. They then neither
    // linger in the list nor keep the next caller from starting a fresh update.
    std::erase_if(m_waiting, [](const Completion<QGeoCoordinate>& waiting) { return waiting.isDone(); });
    Completion<QGeoCoordinate> position;
    m_waiting.push_back(position);
    // Only the first waiter starts an update, and later callers join it. The source gets the same
    // limit in milliseconds, 30000.
    if (m_waiting.size() == 1)
        m_source->requestUpdate(int(std::chrono::milliseconds(timeLimit).count()));
    CancelToken stop;
    // Cancelling stop fails only this caller's completion, leaving the others waiting for the
    // shared update.
    auto registration = stop.onCancel([position] { position.fail(Cancelled()); });
    try {
        co_return co_await withTimeout(m_clock, timeLimit, QStringLiteral("location"), waitFor(position), stop);
    } catch (const TimedOut&) {
        throw Failure(Failure::Kind::timedOut);
    }
}

QCoro::Task<WeatherPlace> LocationFinder::currentPlace()
{
    Geocoder geocoder = m_geocoder; // the finder may be gone once this task waits
    const QGeoCoordinate at = co_await locate();
    WeatherPlace place { QStringLiteral("Current location"), QString(), at.latitude(), at.longitude() };
    try {
        if (const std::optional<Placemark> mark = co_await geocoder.reverse(at.latitude(), at.longitude())) {
            // A locality wins over a name, and a region wins over a country. With neither region
            // nor country, the detail stays empty.
            if (mark->locality || mark->name)
                place.name = mark->locality ? *mark->locality : *mark->name;
            place.detail = mark->administrativeArea ? *mark->administrativeArea : mark->country.value_or(QString());
        }
    } catch (const Cancelled&) {
        // Cancellation still ends the task. Any other geocoding failure only leaves the place
        // unnamed.
        throw;
    } catch (const std::exception& error) {
        // An unnamed place is still the right place for the weather.
        qCWarning(lcKorvel) << "The location could not be named:" << error.what();
    }
    co_return place;
}

void LocationFinder::onPosition(const QGeoPositionInfo& update)
{
    // Updates without a valid coordinate are ignored, so the waiters keep waiting.
    if (!update.isValid() || !update.coordinate().isValid())
        return;
    // The list is taken before resolving, so anything a resolved waiter adds goes into a fresh
    // list rather than the one being walked.
    const std::vector<Completion<QGeoCoordinate>> waiting = std::exchange(m_waiting, {});
    for (const Completion<QGeoCoordinate>& position : waiting)
        position.resolve(update.coordinate());
}

void LocationFinder::onError(QGeoPositionInfoSource::Error error)
{
    if (isDenial(error))
        failAll(Failure::Kind::denied);
    else if (error == QGeoPositionInfoSource::UnknownSourceError)
        failAll(Failure::Kind::unavailable);
    // No position in the source's own time: the request keeps waiting until ours runs out.
}

void LocationFinder::failAll(Failure::Kind kind)
{
    const std::vector<Completion<QGeoCoordinate>> waiting = std::exchange(m_waiting, {});
    for (const Completion<QGeoCoordinate>& position : waiting)
        position.fail(Failure(kind));
}

} // namespace korvel
