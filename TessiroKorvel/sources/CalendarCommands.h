#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/sources/EdsCalendarService.h"
#include "TessiroKorvel/sources/ICSFeed.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace korvel {

// The command line's tries of the calendars ("ics URL", "assignees"), with the lines they
// print. The command table calls them with the settings the run's options left; nothing
// here saves anything. Each prints whole lines through `print` and returns the command's
// exit status. Main thread.
class CalendarCommands
{
public:
    using Print = std::function<void(const QString& line)>;
    using Now = std::function<Moment()>;

    // `get` is the program's HTTP client.
    CalendarCommands(ICSFeed::Get get, std::shared_ptr<EdsCalendarService> calendars, LocalCalendar calendar,
        Print print, Now now = &Moment::now);

    // The feed's events of the nine days from the start of today, one line each, then their
    // count. `words` are the positional words, the command word first. 0 after the listing,
    // 1 when the feed can't be read, 2 without a URL.
    QCoro::Task<int> ics(QStringList words);
    // The to-do people, then the open to-dos of the chosen lists counted by the person each
    // is assigned to. Always 0.
    QCoro::Task<int> assignees(DashSettings settings);

private:
    ICSFeed::Get m_get;
    std::shared_ptr<EdsCalendarService> m_calendars;
    LocalCalendar m_calendar;
    Print m_print;
    Now m_now;
};

} // namespace korvel
