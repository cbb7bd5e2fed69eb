#pragma once

#include "TessiroKorvel/model/TempUnit.h"
#include "TessiroKorvel/model/WeatherPlace.h"
#include "TessiroKorvel/model/WeatherReport.h"
#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/OpenMeteoReply.h"
#include "platform/LocalCalendar.h"

#include <QUrl>
#include <memory>

#include <qcoro/qcorotask.h>

namespace korvel {

// The weather of a place from the Open-Meteo forecast service: one GET, one JSON
// answer, mapped into a WeatherReport (never from the system's weather service,
// so `fromApple` is false). The service converts the units.
//
// Fails with WeatherService::Failure `bad` ("HTTP 503") for any status but 200,
// with HttpError for the transport, and with HttpError `unexpectedContent` for an
// answer that is not the forecast.
class OpenMeteoClient
{
public:
    // The answer is a few kilobytes.
    static constexpr qint64 maxReplyBytes = 1024 * 1024;

    // `service`: scheme, host and port of the forecast service (a build setting by default).
    OpenMeteoClient(std::shared_ptr<HttpClient> http, LocalCalendar calendar, QUrl service = defaultService());

    QCoro::Task<WeatherReport> report(WeatherPlace place, TempUnit unit);

    static QUrl defaultService();
    static QUrl forecastUrl(const QUrl& service, const WeatherPlace& place, TempUnit unit);
    // The report of an answer read at `fetched`, its days stored by dayNoon in `calendar`.
    static WeatherReport makeReport(const OpenMeteo::Reply& reply, const WeatherPlace& place, TempUnit unit,
        const LocalCalendar& calendar, Moment fetched);

private:
    std::shared_ptr<HttpClient> m_http;
    LocalCalendar m_calendar;
    QUrl m_service;
};

} // namespace korvel
