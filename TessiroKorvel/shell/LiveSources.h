#pragma once

#include "TessiroKorvel/app/SnapshotSources.h"
#include "TessiroKorvel/sources/PictureSources.h"
#include "TessiroKorvel/sources/Sources.h"
#include "TessiroKorvel/web/WebSlides.h"

#include <memory>

namespace korvel {

// The update run's snapshot sources over the program's real ones: the weather, the news,
// the subscribed feeds, the pictures and the web pages. The user's calendars are not
// plugged in yet and stay empty, with their note; so do the web pages without `webPages`
// (a run with no browser engine).
SnapshotSources liveSnapshotSources(
    std::shared_ptr<Sources> sources, std::shared_ptr<PictureSources> pictures, std::shared_ptr<WebSlides> webPages);

} // namespace korvel
