#pragma once

#include "TessiroKorvel/app/tests/AppHarness.h"
#include "TessiroKorvel/cli/CommandContext.h"

#include <QByteArray>
#include <QStringList>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <set>

// Readable texts in the failure messages of the command tests.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace korvel::testing {

// Standard output and input in memory. Input longer than the limit is refused, as the
// process's console refuses it.
class BufferConsole final : public Console
{
public:
    void print(const QString& line) override
    {
        lines << line;
        output += line.toUtf8() + '\n';
    }
    void write(const QByteArray& bytes) override { output += bytes; }
    std::optional<QByteArray> readInput(qint64 limit) override
    {
        if (!input || input->size() > limit)
            return std::nullopt;
        return input;
    }

    QStringList lines; // printed lines only
    QByteArray output; // everything, in order
    std::optional<QByteArray> input = QByteArray(); // none: standard input can't be read
};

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
