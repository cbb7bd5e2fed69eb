#pragma once

#include "TessiroKorvel/cli/CommandContext.h"

#include <qcoro/qcorotask.h>

namespace korvel::CLI {

// "web": lists the deck's web-page cards with the state of their kept pictures.
// "web render DIR": then draws each switched-on one (or takes its fresh picture) and
// writes it as "<kind>.jpg" into DIR.
QCoro::Task<int> web(CommandContext& context);

} // namespace korvel::CLI
