#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/NewsFeed.h"
#include "TessiroKorvel/model/WeatherPlace.h"
#include "TessiroKorvel/sources/Sources.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvel {

// The command line's tries of the weather and the news ("weather", "news
// [URL…]") and the configure step's look-up of "--city", with the lines they
// print. The command table calls them with the settings the run's options left;
// nothing here saves anything. Each prints whole lines through `print` and the
// commands return their exit status. Main thread.
class SourceCommands
{
public:
    using Print = std::function<void(const QString& line)>;
    // The present moment, which the headlines' ages count from.
    using Now = std::function<Moment()>;

    SourceCommands(std::shared_ptr<Sources> sources, LocalCalendar calendar, Print print, Now now = &Moment::now);

    // The report at the settings' place, from the forecast service:
    // "open-meteo: Denver, Colorado 22° Clear, 7 days". 0 after a report and
    // after a failure (two lines: its sentence, then its kind), 1 without a place.
    QCoro::Task<int> weather(DashSettings settings);
    // Up to 20 headlines of the given addresses, or of the settings' feeds when
    // none is given, one line each: age, feed and title, tab-separated. 0 when a
    // headline came, 1 when none did, 2 without any feed.
    QCoro::Task<int> news(DashSettings settings, QStringList addresses);

    // What "--city" leaves: the first place found, or the message the step ends with.
    struct CityChoice
    {
        std::optional<WeatherPlace> place;
        QString problem; // "geocoding failed: …", "no place matches …"
    };
    // Looks the typed name up; prints "weather place: Denver, Colorado (39.74, -104.98)"
    // for the place it takes.
    QCoro::Task<CityChoice> lookUpCity(QString typed);

    // A feed named on the command line: named after its address's host.
    static NewsFeed feedForAddress(const QString& address);
    // The shortest decimal that reads back as the same number, with a fractional
    // part always: "52.0", "-104.9847".
    static QString coordinateText(double degrees);

private:
    std::shared_ptr<Sources> m_sources;
    LocalCalendar m_calendar;
    Print m_print;
    Now m_now;
};

} // namespace korvel
