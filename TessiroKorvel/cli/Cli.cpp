/*
 * Turns the process arguments into one command run. commandLineOf takes what follows "--cli", and
 * split sorts it into words, valued options and flags. parse makes a model, applies the configure
 * options, asks for missing access and dispatches to the command. cliMain starts that chain from
 * the event loop through runGuarded, and ends the loop with the command's status.
 */
#include "TessiroKorvel/cli/Cli.h"

#include "TessiroKorvel/cli/Configure.h"

#include <QCoreApplication>
#include <QTimer>

namespace korvel::CLI {

const QStringList& valuedOptions()
{
    // The list is built on the first call only; the returned reference stays valid for the whole
    // process.
    static const QStringList words {
        QStringLiteral("--host"),
        QStringLiteral("--auto"),
        QStringLiteral("--city"),
        QStringLiteral("--cards"),
        QStringLiteral("--refresh"),
        QStringLiteral("--privacy"),
        QStringLiteral("--theme"),
        QStringLiteral("--images"),
        QStringLiteral("--folder"),
        QStringLiteral("--ics"),
        QStringLiteral("--ics-name"),
        QStringLiteral("--thumbs"),
        QStringLiteral("--layout"),
        QStringLiteral("--pictures"),
        QStringLiteral("--immich"),
        QStringLiteral("--immich-from"),
        QStringLiteral("--immich-landscape"),
        QStringLiteral("--frame"),
        QStringLiteral("--appletv"),
        QStringLiteral("--appletv-pace"),
        QStringLiteral("--appletv-show"),
        QStringLiteral("--appletv-id"),
        QStringLiteral("--only"),
        QStringLiteral("--at"),
        QStringLiteral("--tab"),
        QStringLiteral("--wait"),
        QStringLiteral("--style"),
        QStringLiteral("--countdown"),
        QStringLiteral("--people"),
        QStringLiteral("--news"),
        QStringLiteral("--when"),
        QStringLiteral("--height"),
        QStringLiteral("--paper"),
        QStringLiteral("--veil"),
        QStringLiteral("--styles"),
        QStringLiteral("--faces"),
        QStringLiteral("--deck"),
        QStringLiteral("--after-dark"),
        QStringLiteral("--ink"),
        QStringLiteral("--type"),
        QStringLiteral("--size"),
        QStringLiteral("--finish"),
        QStringLiteral("--face"),
        QStringLiteral("--own"),
        QStringLiteral("--dark"),
        QStringLiteral("--web"),
    };
    return words;
}

QStringList commandLineOf(const QStringList& processArguments)
{
    // Only the first "--cli" counts; in ["app", "--cli", "list", "--cli"] the result is ["list",
    // "--cli"], and the later "--cli" becomes a flag.
    const qsizetype at = processArguments.indexOf(QStringLiteral("--cli"));
    return at < 0 ? QStringList() : processArguments.mid(at + 1);
}

CommandInput split(const QStringList& commandLine)
{
    CommandInput input;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QString& argument = commandLine[i];
        // A valued word takes the next argument even when that argument starts with "--". A valued
        // word at the very end has no value, so it falls through to the flag branch. A repeated
        // option overwrites the earlier value in the map.
        if (valuedOptions().contains(argument) && i + 1 < commandLine.size()) {
            input.opts[argument] = commandLine[i + 1];
            ++i;
        } else if (argument.startsWith(QLatin1String("--"))) {
            input.flags.insert(argument);
        } else {
            // Anything not starting with "--" is a positional word, including single-dash
            // arguments.
            input.words << argument;
        }
    }
    return input;
}

QCoro::Task<int> parse(QStringList commandLine, CliEnvironment& environment, Console& console)
{
    const CommandInput input = split(commandLine);
    // With no command word, only the usage line is printed and the status is 2; no model is made.
    if (input.words.isEmpty()) {
        console.print(usageLine);
        co_return 2;
    }
    // The model's echoed lines go straight to this run's console.
    std::unique_ptr<AppModel> model = environment.makeModel([&console](const QString& line) { console.print(line); });
    model->setEcho(true);
    // An unset or empty variable leaves any override the environment already carries.
    const QString key = qEnvironmentVariable("KORVEL_IMMICH_KEY");
    if (!key.isEmpty())
        environment.immichKeyOverride = key;
    const QString command = input.word(0);
    // Only configure and schedule-import turn persisting on; every other command runs with it off.
    model->setPersistSettings(command == QLatin1String("configure") || command == QLatin1String("schedule-import"));

    // A rejected option does not stop here; the message goes to dispatch, which reports it.
    const std::optional<QString> rejected = co_await configure(input.opts, *model, environment, console);
    // The tray application asks when its services start; a command may draw the chosen
    // calendars and to-dos, which the model reads only once their access is known.
    if (!rejected)
        co_await model->requestMissingAccess();
    // The context holds references only; the model and input are locals of this coroutine, so they
    // outlive the awaited command.
    CommandContext context { *model, console, input, environment };
    co_return co_await dispatch(context, rejected);
}

QCoro::Task<int> runArguments(QStringList processArguments, CliEnvironment& environment, Console& console)
{
    co_return co_await parse(commandLineOf(processArguments), environment, console);
}

namespace {

// One line and status 1 for a failure no command caught, instead of ending the process.
QCoro::Task<int> runGuarded(QStringList processArguments, CliEnvironment& environment, Console& console)
{
    try {
        // Only std::exception is caught; any other thrown type still leaves the coroutine.
        co_return co_await runArguments(std::move(processArguments), environment, console);
    } catch (const std::exception& error) {
        console.print(QStringLiteral("error: ") + QString::fromUtf8(error.what()));
    }
    // Reached only after a caught exception.
    co_return 1;
}

} // namespace

int cliMain(CliEnvironment environment)
{
    StandardConsole console;
    // Starts at 1, so a loop that ends without the command finishing still reports failure.
    int status = 1;
    // Started from the event loop, so that every wait of the command is served by it.
    QTimer::singleShot(0, [&] {
        // The lambdas capture status, environment and console by reference; they are locals of
        // cliMain, which stay alive until exec returns.
        QCoro::connect(runGuarded(QCoreApplication::arguments(), environment, console), qApp, [&](int result) {
            status = result;
            // Exits the loop with the same value that cliMain then returns.
            QCoreApplication::exit(result);
        });
    });
    QCoreApplication::exec();
    return status;
}

} // namespace korvel::CLI
