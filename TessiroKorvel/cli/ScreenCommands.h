#pragma once

#include "TessiroKorvel/cli/CommandContext.h"
#include "TessiroKorvel/model/Channel.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/Screen.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <QUuid>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvel::CLI {

// The screens report at `moment`: each screen with what it should show and shows, its next
// switch and update, its timetable; then every channel.
void printScreens(AppModel& model, Console& console, Moment moment);

// The value of "--when": "2026-11-02T07:00[:00]", "07:00", or a weekday word and a time
// ("Mon 07:00", the next such day counting today). None when it is none of these.
std::optional<Moment> parseWhen(const QString& text, Moment now, const LocalCalendar& calendar);

// "Tue 07:00 -> Dashboard"; "?" for a channel that is gone.
QString nextSwitchText(
    Moment date, const QUuid& channelID, const DashSettings& settings, const LocalCalendar& calendar);

// A screen named `word` (letter case aside), or an Apple TV screen announcing itself so. An
// empty word names no screen.
bool screenMatches(const Screen& screen, const QString& word);
bool channelMatches(const Channel& channel, const QString& word);

// "screens": the screens report for now.
QCoro::Task<int> screens(CommandContext& context);
// "schedule [--when WHEN]": each screen's channel in force then and its next switch.
QCoro::Task<int> schedule(CommandContext& context);
// "channel SCREEN CHANNEL": switches the screen now.
QCoro::Task<int> channel(CommandContext& context);

} // namespace korvel::CLI
