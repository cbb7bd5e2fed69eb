#pragma once

#include "TessiroKorvel/cli/CommandContext.h"
#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/Screen.h"
#include "frametv/SlideshowStatus.h"

#include <QString>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {
class FrameService;
}

namespace korvel::CLI {

struct FirstFrame
{
    Screen screen;
    FrameService* service;
};

// The first Frame screen, switched on or not, with its service; none without one.
std::optional<FirstFrame> firstFrame(AppModel& model);
// "every 15 min", "every hour".
QString everyText(int minutes);
// "off", or "every 15 min, shuffled, My Photos".
QString slideshowSummary(const vantrel::SlideshowStatus& status);
// The card kinds of an "--only" value: split at ",", words that name no kind dropped.
std::vector<CardKind> onlyKinds(const QString& value);
// Whether a TV's content id may name a file: letters, digits, "_" and "-", 1 to 128 of them.
bool isSafeContentId(const QString& id);
// Writes the service's thumbnails as "<content id>.jpg" into the folder and says how many.
// False when the folder or a file could not be written.
bool writeThumbnails(Console& console, const FrameService& service, const QString& folder);

// "slideshow [auto|off|3|15|60] [--shuffle]": sets the Frames' slideshow, or reports it.
QCoro::Task<int> slideshow(CommandContext& context);
// "discover": the TVs on the local network.
QCoro::Task<int> discover(CommandContext& context);
// "status": each Frame screen's TV, Art Mode and slideshow.
QCoro::Task<int> status(CommandContext& context);
// "list [--thumbs DIR]": the first Frame's My Photos.
QCoro::Task<int> list(CommandContext& context);
// "push [--only KIND,…]": one dashboard update.
QCoro::Task<int> push(CommandContext& context);

} // namespace korvel::CLI
