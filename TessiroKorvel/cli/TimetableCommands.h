#pragma once

#include "TessiroKorvel/cli/CommandContext.h"
#include "TessiroKorvel/model/Channel.h"
#include "TessiroKorvel/model/Screen.h"
#include "platform/JsonCodec.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel::CLI {

// The timetable file: every channel and every screen with its timetable, coded as the
// settings store codes them. A list left out of a file that is read leaves that list alone.
struct Plan
{
    std::optional<std::vector<Channel>> channels;
    std::optional<std::vector<Screen>> screens;

    // Both lists, keys sorted, indented, with a closing line feed.
    static QByteArray write(const std::vector<Channel>& channels, const std::vector<Screen>& screens);
    // Throws JsonError for a text that is no timetable, naming the first bad entry: besides
    // the records' own rules, minutes outside the day, days outside 1 to 7 and ids used twice.
    static Plan read(const QByteArray& text);
};

// The most "schedule-import" reads; a timetable is a few kilobytes.
inline constexpr qint64 planInputLimit = 4 * 1024 * 1024;

// "schedule-export": the channels and screens on standard output.
QCoro::Task<int> scheduleExport(CommandContext& context);
// "schedule-import": replaces the channels and screens with those on standard input.
QCoro::Task<int> scheduleImport(CommandContext& context);

} // namespace korvel::CLI
