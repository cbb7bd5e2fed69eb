#pragma once

#include "TessiroKorvel/cli/CommandContext.h"

#include <QString>
#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvel::CLI {

// Lays the valued options of a command line over the model's settings, in a fixed order, and
// hands the result to the model (which saves it when the run persists settings). Stops at the
// first rejected value and gives its message; the model is then left as it was. Looks the
// "--city" text up through the environment; the "weather place" line goes to `console`.
QCoro::Task<std::optional<QString>> configure(
    std::map<QString, QString> opts, AppModel& model, CliEnvironment& environment, Console& console);

// The place search over the program's sources.
CliEnvironment::PlaceLookUp placeSearch(std::shared_ptr<Sources> sources, LocalCalendar calendar);

} // namespace korvel::CLI
