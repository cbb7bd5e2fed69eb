#pragma once

#include "TessiroKorvel/cli/CommandContext.h"

#include <qcoro/qcorotask.h>

namespace korvel::CLI {

// "cleanup": takes the program's recorded cards off every Frame screen; the model's echoed
// lines are the output. 0 when every Frame went (or there is none), else 1.
QCoro::Task<int> cleanup(CommandContext& context);
// "clear --dry-run|--yes [--keep-dashboard] [--thumbs DIR]": shows the plan for the first
// Frame's My Photos and, with "--yes" alone, deletes what it would delete.
QCoro::Task<int> clear(CommandContext& context);

} // namespace korvel::CLI
