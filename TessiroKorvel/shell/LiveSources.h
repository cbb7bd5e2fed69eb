#pragma once

#include "TessiroKorvel/app/SnapshotSources.h"
#include "TessiroKorvel/sources/EdsCalendarService.h"
#include "TessiroKorvel/sources/PictureSources.h"
#include "TessiroKorvel/sources/Sources.h"
#include "TessiroKorvel/web/WebSlides.h"

#include <memory>

namespace korvel {

// The update run's snapshot sources over the program's real ones: the weather, the news,
// the subscribed feeds, the pictures, the desktop's calendars and the web pages. Without
// `calendars` or `webPages` (a run with no browser engine) those stay empty, with their notes.
SnapshotSources liveSnapshotSources(std::shared_ptr<Sources> sources, std::shared_ptr<PictureSources> pictures,
    std::shared_ptr<EdsCalendarService> calendars, std::shared_ptr<WebSlides> webPages);

} // namespace korvel
