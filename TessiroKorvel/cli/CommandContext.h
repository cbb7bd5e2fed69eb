#pragma once

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/cli/CommandInput.h"
#include "TessiroKorvel/cli/Console.h"
#include "TessiroKorvel/sources/EdsCalendarService.h"
#include "TessiroKorvel/sources/ImmichPictures.h"
#include "TessiroKorvel/sources/Sources.h"
#include "TessiroKorvel/sources/commands/SourceCommands.h"
#include "platform/KeyValueStore.h"
#include "platform/LoginItem.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvel {

class WebSlides;

// What the command line is given by the program's entry point (or a test): how to make the
// central model, and the outside services its commands reach.
struct CliEnvironment
{
    // Looks a typed place name up for "--city"; prints the "weather place" line of the place
    // it takes through `print`.
    using PlaceLookUp
        = std::function<QCoro::Task<SourceCommands::CityChoice>(QString typed, SourceCommands::Print print)>;

    // Makes the central model once a command word is known; the model's echo lines go to `print`.
    std::function<std::unique_ptr<AppModel>(std::function<void(const QString& line)> print)> makeModel;
    // The user defaults the model reads its settings from; "import-settings" stores there.
    std::shared_ptr<KeyValueStore> defaults;
    // Weather, news and calendar feeds; none: those commands fail.
    std::shared_ptr<Sources> sources;
    // The desktop's calendars and reminders ("assignees", "todo-prefix"); none: no access.
    std::shared_ptr<EdsCalendarService> calendars;
    PlaceLookUp lookUpCity;
    // The autostart entry of "login-item"; none: it cannot be switched here.
    std::shared_ptr<LoginItem> loginItem;
    // Whether the Pictures folder, which stands for the photo library, can be read.
    std::function<bool()> picturesReadable;
    // The photo server's key from "KORVEL_IMMICH_KEY", set by the parser for the whole run.
    std::optional<QString> immichKeyOverride;
    // The photo server's pictures as the cards choose them ("immich"); none: it fails.
    std::shared_ptr<ImmichPictures> immich;
    // The web-page cards' pictures ("web"); none: web pages can't be drawn in this run.
    std::shared_ptr<WebSlides> webPages;
};

// What one command body works with. The body returns the exit status: 0 done, 1 the
// operation failed, 2 the command could not start.
struct CommandContext
{
    AppModel& model;
    Console& console;
    const CommandInput& input;
    CliEnvironment& environment;
};

using Command = std::function<QCoro::Task<int>(CommandContext& context)>;

} // namespace korvel
