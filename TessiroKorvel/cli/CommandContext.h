#pragma once

#include "TessiroKorvel/app/AppModel.h"
#include "TessiroKorvel/cli/CommandInput.h"
#include "TessiroKorvel/cli/Console.h"

#include <QString>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace korvel {

// What the command line is given by the program's entry point (or a test): how to make the
// central model, and the outside services its commands reach.
struct CliEnvironment
{
    // Makes the central model once a command word is known; the model's echo lines go to `print`.
    std::function<std::unique_ptr<AppModel>(std::function<void(const QString& line)> print)> makeModel;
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
