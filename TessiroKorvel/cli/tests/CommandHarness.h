#pragma once

#include "TessiroKorvel/app/tests/AppHarness.h"
#include "TessiroKorvel/cli/CommandContext.h"
#include "TessiroKorvel/cli/tests/BufferConsole.h"

#include <QBuffer>
#include <QImage>

#include <QByteArray>
#include <QStringList>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <set>

namespace korvel::testing {

// A small JPEG, as a TV's thumbnail.
inline QByteArray smallJpeg()
{
    QImage picture(48, 27, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    return jpeg;
}

// Runs command bodies against the harness's model as the command line does: echo on.
class CommandHarness : public AppHarness
{
public:
    AppModel& make(const DashSettings& settings)
    {
        AppModel& made = AppHarness::make(settings);
        made.setEcho(true);
        // Only "configure" and "schedule-import" store what they change.
        made.setPersistSettings(false);
        return made;
    }

    // The words after "--cli" split as the parser splits them.
    int runCommand(
        const Command& command, QStringList words, std::map<QString, QString> opts = {}, std::set<QString> flags = {})
    {
        input = CommandInput { std::move(words), std::move(opts), std::move(flags) };
        CommandContext context { *model, console, input, environment };
        return AppHarness::run(command(context));
    }

    BufferConsole console;
    CommandInput input;
    CliEnvironment environment;
};

} // namespace korvel::testing
