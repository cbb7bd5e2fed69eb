#pragma once

#include "TessiroKorvel/model/Channel.h"
#include "TessiroKorvel/model/DashSettings.h"

namespace korvel {

// The settings as `channel` shows them: a dashboard channel's own setup and saved look,
// or a photos channel's Immich choices, laid over a copy of `settings`.
DashSettings seenThroughChannel(const DashSettings& settings, const Channel& channel);

} // namespace korvel
