#pragma once

#include "TessiroKorvel/model/DashEvent.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/ICSSubscription.h"
#include "TessiroKorvel/sources/EdsCalendarService.h"
#include "TessiroKorvel/sources/ICSFeed.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QStringList>
#include <QTextStream>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// The command line's look at two sources: each prints to `out` only and gives the exit
// status. `words` are the positional words, the command word first. `out` and `calendars`
// must outlive the task.

// "ics URL": the feed's events of the nine days from the start of today, then their count.
// 0 after the listing, 1 when the feed can't be read, 2 without a URL.
// `get` is the program's HTTP client.
QCoro::Task<int> icsCommand(ICSFeed::Get get, LocalCalendar calendar, Moment now, QStringList words, QTextStream& out);

// "assignees": the to-do people, then the open to-dos of the chosen lists counted by the
// person each is assigned to. Always 0.
QCoro::Task<int> assigneesCommand(DashSettings settings, EdsCalendarService& calendars, QTextStream& out);

} // namespace korvel
