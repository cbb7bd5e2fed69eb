#pragma once

#include "TessiroKorvel/cli/CommandContext.h"
#include "TessiroKorvel/cli/CommandInput.h"
#include "TessiroKorvel/cli/Console.h"

#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

// The command line: `korvel --cli COMMAND [words] [--option value] [--flag]`.
namespace korvel::CLI {

inline const QString usageLine = QStringLiteral(
    "usage: Tessiro Korvel --cli settings|configure|render DIR|ics URL|discover|status|list|push|cleanup|clear "
    "--dry-run");

// The words that take the next argument as their value; any other "--" word is a flag.
const QStringList& valuedOptions();

// The arguments after the first "--cli"; none when there is no "--cli" or nothing after it.
QStringList commandLineOf(const QStringList& processArguments);
// Positional words, valued options (the last value of each wins) and flags.
CommandInput split(const QStringList& commandLine);

// Runs one command line against a model made for it; the exit status.
QCoro::Task<int> parse(QStringList commandLine, CliEnvironment& environment, Console& console);
// The same for the whole process's arguments.
QCoro::Task<int> runArguments(QStringList processArguments, CliEnvironment& environment, Console& console);
// Runs the command the first word names, after reporting a rejected option value.
QCoro::Task<int> dispatch(CommandContext& context, std::optional<QString> configureError);

// The mode's entry: runs the process's command line on the event loop of the application
// object the caller made, on standard output and input; the process's exit status.
int cliMain(CliEnvironment environment);

} // namespace korvel::CLI
