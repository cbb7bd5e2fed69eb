#pragma once

#include "TessiroKorvel/model/WeatherPlace.h"
#include "TessiroKorvel/sources/Geocoder.h"
#include "TessiroKorvel/sources/SourceFailure.h"
#include "platform/Clock.h"
#include "platform/Completion.h"

#include <QGeoCoordinate>
#include <QGeoPositionInfoSource>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// Finds this computer's location once, through Qt Positioning (GeoClue2 on the
// desktop), and names it through reverse geocoding. Main thread only.
//
// A request ends with the position, with `denied` when location services are
// off or refused to the program, with `unavailable` when there is no location
// service, or with `timedOut` after 30 seconds without a position. Requests
// made while one waits share its answer; each keeps its own time limit.
class LocationFinder : public QObject
{
    Q_OBJECT
public:
    class Failure : public SourceFailure
    {
    public:
        enum class Kind { denied, unavailable, timedOut };
        explicit Failure(Kind kind);
        Kind kind() const { return m_kind; }
        QString description() const override;

    private:
        Kind m_kind;
    };

    static constexpr std::chrono::seconds timeLimit { 30 };

    // Makes the position source, owned by `parent`; null when none can be made.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;
    // GeoClue2, which asks its agent for the user's consent under `desktopId`.
    static SourceFactory geoclue(QString desktopId);

    LocationFinder(std::shared_ptr<Clock> clock, Geocoder geocoder, SourceFactory factory, QObject* parent = nullptr);
    ~LocationFinder() override;

    QCoro::Task<QGeoCoordinate> locate();
    // The place at this computer's position: its town (or name) and region, or
    // "Current location" when the position has no name; always the position's
    // own coordinates.
    QCoro::Task<WeatherPlace> currentPlace();

private:
    void onPosition(const QGeoPositionInfo& update);
    void onError(QGeoPositionInfoSource::Error error);
    void failAll(Failure::Kind kind);

    std::shared_ptr<Clock> m_clock;
    Geocoder m_geocoder;
    SourceFactory m_factory;
    QGeoPositionInfoSource* m_source = nullptr;
    std::vector<Completion<QGeoCoordinate>> m_waiting;
};

} // namespace korvel
