#pragma once

#include "TessiroKorvel/cli/CommandContext.h"

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvel::CLI {

// Makes the folder (with its parents) and proves it can be written with a probe file. The
// folder's absolute path, or none after the error line was printed.
std::optional<QString> checkWritableFolder(Console& console, const QString& path);

// A whole decimal number: an optional sign and digits only, within range; none otherwise.
std::optional<int> parseInteger(const QString& text);

// "render DIR": draws every card of the deck and writes each as "<kind>.jpg" into DIR.
QCoro::Task<int> render(CommandContext& context);

} // namespace korvel::CLI
