/*
 * Picks the command to run from the first word of the command line, runs it with the shared
 * context and returns its exit status. A configure error found earlier stops the run with status 2
 * before any command is looked up, and an unknown word also gives 2. The table pairs each word
 * with a command. Some commands are wrapped to check a minimum count of positional words first,
 * printing their usage with status 2. Others only print that they are not built yet, with status
 * 1. Commands that need the sources or the photo server check the environment first and end with
 * status 1 when it lacks them.
 */
#include "TessiroKorvel/cli/ClearCommands.h"
#include "TessiroKorvel/cli/Cli.h"
#include "TessiroKorvel/cli/FrameCommands.h"
#include "TessiroKorvel/cli/RenderCommands.h"
#include "TessiroKorvel/cli/ScreenCommands.h"
#include "TessiroKorvel/cli/SettingsCommands.h"
#include "TessiroKorvel/cli/TimetableCommands.h"
#include "TessiroKorvel/cli/WebCommands.h"
#include "TessiroKorvel/sources/CalendarCommands.h"
#include "TessiroKorvel/sources/commands/ImmichCommand.h"
#include "TessiroKorvel/sources/commands/SourceCommands.h"

#include <utility>
#include <vector>

namespace korvel::CLI {

namespace {

SourceCommands::Print printTo(Console& console)
{
    // The console is captured by reference, so the returned printer must not outlive it.
    return [&console](const QString& line) { console.print(line); };
}

// The parts of Korvel whose commands come with later work: one line, status 1.
Command notBuiltYet(QString word)
{
    return [word](CommandContext& context) -> QCoro::Task<int> {
        context.console.print(word + QStringLiteral(": this part of Korvel is not built yet"));
        co_return 1;
    };
}

// A command whose first check is a minimum of positional words, with the usage it prints.
Command needingWords(qsizetype count, QString usage, Command body)
{
    // The count includes the command word itself: "render DIR" needs 2, so a bare "render" prints
    // "render DIR" and returns 2 without running the body.
    return [count, usage, body](CommandContext& context) -> QCoro::Task<int> {
        if (context.input.words.size() < count) {
            context.console.print(usage);
            co_return 2;
        }
        co_return co_await body(context);
    };
}

// The model's clock, so that "today" and the headlines' ages agree with the rest of the run.
SourceCommands::Now nowOf(CommandContext& context)
{
    // The model is captured by pointer, so each call reads the clock at that moment instead of a
    // time fixed when the command was built.
    return [model = &context.model] { return model->now(); };
}

bool sourcesMissing(CommandContext& context)
{
    // Each command that uses the sources calls this first; it prints the error itself, so callers
    // only return 1.
    if (context.environment.sources)
        return false;
    context.console.print(QStringLiteral("error: the sources aren't available in this run"));
    return true;
}

QCoro::Task<int> immich(CommandContext& context)
{
    const std::shared_ptr<ImmichPictures> pictures = context.environment.immich;
    if (!pictures) {
        context.console.print(QStringLiteral("error: the photo server isn't available in this run"));
        co_return 1;
    }
    // The override from the environment is set on the shared service before the command runs, so
    // the command uses it for this run's requests.
    pictures->setKeyOverride(context.environment.immichKeyOverride);
    Console& console = context.console;
    ImmichCommand command(pictures, context.model.clock(), printTo(console),
        [&console](const QString& path) { return checkWritableFolder(console, path); });
    // Words are passed whole, command word included, unlike news, which drops it.
    co_return co_await command.run(context.model.settings(), context.input.words);
}

QCoro::Task<int> weather(CommandContext& context)
{
    if (sourcesMissing(context))
        co_return 1;
    SourceCommands commands(
        context.environment.sources, context.model.calendar(), printTo(context.console), nowOf(context));
    co_return co_await commands.weather(context.model.settings());
}

QCoro::Task<int> news(CommandContext& context)
{
    if (sourcesMissing(context))
        co_return 1;
    SourceCommands commands(
        context.environment.sources, context.model.calendar(), printTo(context.console), nowOf(context));
    // mid(1) drops the command word, so only the words after "news" reach the command.
    co_return co_await commands.news(context.model.settings(), context.input.words.mid(1));
}

std::shared_ptr<EdsCalendarService> calendarsOf(CommandContext& context)
{
    // The service is created on first need and stored in the environment, so ics and assignees in
    // one run share it.
    if (!context.environment.calendars)
        context.environment.calendars
            = std::make_shared<EdsCalendarService>(context.model.clock(), context.model.calendar());
    return context.environment.calendars;
}

QCoro::Task<int> ics(CommandContext& context)
{
    if (sourcesMissing(context))
        co_return 1;
    // sourcesMissing returned false, so sources is set and its HTTP client can be taken.
    CalendarCommands commands(ICSFeed::overHttp(context.environment.sources->http()), calendarsOf(context),
        context.model.calendar(), printTo(context.console), nowOf(context));
    co_return co_await commands.ics(context.input.words);
}

QCoro::Task<int> assignees(CommandContext& context)
{
    // Unlike ics, this needs no sources: the feed getter is default-constructed rather than one
    // over HTTP.
    CalendarCommands commands(
        ICSFeed::Get(), calendarsOf(context), context.model.calendar(), printTo(context.console), nowOf(context));
    co_return co_await commands.assignees(context.model.settings());
}

QCoro::Task<int> homekit(CommandContext& context)
{
    const QString word = context.input.word(1);
    // A second word other than on or off prints the usage with status 2. A valid word, or none,
    // still ends as not built with status 1.
    if (context.input.words.size() > 1 && word != QLatin1String("on") && word != QLatin1String("off")) {
        context.console.print(QStringLiteral("homekit [on|off]"));
        co_return 2;
    }
    context.console.print(QStringLiteral("homekit: this part of Korvel is not built yet"));
    co_return 1;
}

// The bodies of the render, Frame, clearing, screens and timetable commands; those not
// built yet say so.
const Command renderBody = CLI::render;
// These bodies are captured when the file's statics are set up, so the table below can wrap them.
const Command slideshowBody = CLI::slideshow;
const Command discoverBody = CLI::discover;
const Command statusBody = CLI::status;
const Command listBody = CLI::list;
const Command pushBody = CLI::push;
const Command screensBody = CLI::screens;
const Command scheduleBody = CLI::schedule;
const Command channelBody = CLI::channel;
const Command scheduleExportBody = CLI::scheduleExport;
const Command scheduleImportBody = CLI::scheduleImport;
const Command cleanupBody = CLI::cleanup;
const Command clearBody = CLI::clear;

// The command words in the order they are tested; each word is compared whole and exactly.
const std::vector<std::pair<QString, Command>>& commands()
{
    // The table is built on first call. The scan in dispatch stops at the first match, and
    // "settings" and "configure" run the same report.
    static const std::vector<std::pair<QString, Command>> table {
        { QStringLiteral("companion"), notBuiltYet(QStringLiteral("companion")) },
        { QStringLiteral("settings"), settingsReport }, { QStringLiteral("configure"), settingsReport },
        { QStringLiteral("weather"), weather },
        { QStringLiteral("render"), needingWords(2, QStringLiteral("render DIR"), renderBody) },
        { QStringLiteral("web"), CLI::web }, { QStringLiteral("ics"), needingWords(2, QStringLiteral("ics URL"), ics) },
        { QStringLiteral("assignees"), assignees }, { QStringLiteral("news"), news },
        { QStringLiteral("export-settings"), exportSettings }, { QStringLiteral("import-settings"), importSettings },
        { QStringLiteral("login-item"), loginItem },
        { QStringLiteral("todo-prefix"), needingWords(3, QStringLiteral("todo-prefix ID NAME"), todoPrefix) },
        { QStringLiteral("immich"), immich }, { QStringLiteral("slideshow"), slideshowBody },
        { QStringLiteral("discover"), discoverBody }, { QStringLiteral("status"), statusBody },
        { QStringLiteral("list"), listBody }, { QStringLiteral("push"), pushBody },
        { QStringLiteral("appletv"), notBuiltYet(QStringLiteral("appletv")) },
        { QStringLiteral("appletv-rename"),
            needingWords(3, QStringLiteral("appletv-rename OLD NEW"), notBuiltYet(QStringLiteral("appletv-rename"))) },
        { QStringLiteral("appletv-cleanup"), notBuiltYet(QStringLiteral("appletv-cleanup")) },
        { QStringLiteral("screens"), screensBody }, { QStringLiteral("schedule"), scheduleBody },
        { QStringLiteral("channel"), needingWords(3, QStringLiteral("channel SCREEN CHANNEL"), channelBody) },
        { QStringLiteral("schedule-export"), scheduleExportBody },
        { QStringLiteral("schedule-import"), scheduleImportBody }, { QStringLiteral("homekit"), homekit },
        { QStringLiteral("cleanup"), cleanupBody }, { QStringLiteral("clear"), clearBody }, // checks its flags first
    };
    return table;
}

} // namespace

QCoro::Task<int> dispatch(CommandContext& context, std::optional<QString> configureError)
{
    // A rejected option value is reported here, before the command word is even looked up, so no
    // command runs on half-applied settings.
    if (configureError) {
        context.console.print(QStringLiteral("error: ") + *configureError);
        co_return 2;
    }
    const QString word = context.input.word(0);
    for (const auto& [name, command] : commands()) {
        // Only an exact, whole-word match runs; "render" does not match "renderx".
        if (name == word)
            co_return co_await command(context);
    }
    context.console.print(QStringLiteral("unknown command ") + word);
    co_return 2;
}

} // namespace korvel::CLI
