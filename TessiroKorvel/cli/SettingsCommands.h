#pragma once

#include "TessiroKorvel/cli/CommandContext.h"

#include <qcoro/qcorotask.h>

// The commands that look at or move the program's configuration.
namespace korvel::CLI {

// Standard input beyond this is no settings document; reading stops there.
inline constexpr qint64 settingsInputLimit = 16 * 1024 * 1024;

// "settings" and "configure": the settings as JSON, the Frames' cards, the last push, the
// next one and what the program can reach. Always 0 unless the settings cannot be written out.
QCoro::Task<int> settingsReport(CommandContext& context);
// The settings and the card record as one JSON document on standard output.
QCoro::Task<int> exportSettings(CommandContext& context);
// Reads such a document from standard input and stores it, after checking all of it.
QCoro::Task<int> importSettings(CommandContext& context);
// "login-item [on|off]": switches and reports starting at login.
QCoro::Task<int> loginItem(CommandContext& context);
// "todo-prefix ID NAME": puts NAME's tag in front of one reminder's title.
QCoro::Task<int> todoPrefix(CommandContext& context);

} // namespace korvel::CLI
