/*
 * Tests the command-line front end. CLI::split turns a line into command words, valued options and
 * flags, and CLI::commandLineOf keeps only what follows the first "--cli". Runs go through
 * CliHarness: CLI::parse checks option values and the command word before any model is made, then
 * the command runs against a fresh model over stored settings that last between runs. Each test
 * checks the status, the console lines, whether the stored document changed and how many models
 * were made. The last test points the environment's sources at a loopback HTTP server, so the
 * weather, news and ics commands fetch real responses.
 */
#include "TessiroKorvel/cli/tests/CliHarness.h"
#include "TessiroKorvel/sources/testing/TestHttpServer.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// Converts UTF-8 literals one by one, keeping order, duplicates and empty words, so a row can hold
// an empty value or a non-ASCII word.
QStringList words(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* word : list)
        out << QString::fromUtf8(word);
    return out;
}

} // namespace

TEST(CliParseTest, SplitsWordsOptionsAndFlags)
{
    // One split case: the raw line, then the words, valued options and flags that split must
    // produce.
    struct Row
    {
        const char* name;
        QStringList line;
        QStringList words;
        std::map<QString, QString> opts;
        std::set<QString> flags;
    };
    // Traced rules: a valued option takes the next word even when it starts with "--"; a repeated
    // option keeps its last value ("paper" then "night" gives night); "--theme=night" is not split
    // at the equals sign, so it is not a known option and becomes a flag; a valued option with no
    // word after it becomes a flag; "-" and single-dash words stay words; option names are
    // case-sensitive, so "--Theme" is a flag and "night" stays a word.
    const std::vector<Row> rows {
        { "an option's value is the next word, whatever it looks like", words({ "status", "--host", "--dry-run" }),
            words({ "status" }), { { "--host", "--dry-run" } }, {} },
        { "the later value wins", words({ "settings", "--theme", "paper", "--theme", "night" }), words({ "settings" }),
            { { "--theme", "night" } }, {} },
        { "an equals sign makes one flag", words({ "settings", "--theme=night" }), words({ "settings" }), {},
            { "--theme=night" } },
        { "a valued option standing last is a flag", words({ "render", "out", "--at" }), words({ "render", "out" }), {},
            { "--at" } },
        { "values nobody reads are still taken", words({ "list", "--height", "5", "thumbs" }),
            words({ "list", "thumbs" }), { { "--height", "5" } }, {} },
        { "single dashes are words", words({ "news", "-", "-x" }), words({ "news", "-", "-x" }), {}, {} },
        { "a second --cli is a flag", words({ "settings", "--cli" }), words({ "settings" }), {}, { "--cli" } },
        { "an empty value is a value", words({ "configure", "--countdown", "" }), words({ "configure" }),
            { { "--countdown", "" } }, {} },
        { "option words match exactly", words({ "x", "--Theme", "night" }), words({ "x", "night" }), {},
            { "--Theme" } },
    };
    for (const Row& row : rows) {
        // Names the row, so a failure points at its case.
        SCOPED_TRACE(row.name);
        const CommandInput input = CLI::split(row.line);
        EXPECT_EQ(input.words, row.words);
        EXPECT_EQ(input.opts, row.opts);
        EXPECT_EQ(input.flags, row.flags);
    }
    // Pins the size of the valued-option table. Adding or removing a valued option fails here
    // until this count is changed.
    EXPECT_EQ(CLI::valuedOptions().size(), 46);
}

TEST(CliParseTest, TakesTheArgumentsAfterTheFirstCli)
{
    // Everything up to and including the first "--cli" is dropped, including the program path and
    // any platform argument before it. A later "--cli" is kept as an ordinary argument.
    EXPECT_EQ(CLI::commandLineOf(words({ "/usr/bin/korvel", "-psn", "--cli", "settings", "--cli" })),
        words({ "settings", "--cli" }));
    // With "--cli" last, nothing follows it, so the result is empty. With no "--cli" at all, the
    // result is also empty.
    EXPECT_EQ(CLI::commandLineOf(words({ "/usr/bin/korvel", "--cli" })), QStringList());
    EXPECT_EQ(CLI::commandLineOf(words({ "/usr/bin/korvel", "settings" })), QStringList());
}

TEST(CliParseTest, WithoutACommandWordPrintsTheUsageAndLoadsNothing)
{
    CliHarness cli;
    // An empty line, options alone and a flag alone all lack a command word, so each prints the
    // usage line and returns 2.
    for (const QStringList& line : { QStringList(), words({ "--theme", "night" }), words({ "--dry-run" }) }) {
        SCOPED_TRACE(line.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(cli.run(line), 2);
        EXPECT_EQ(cli.console.lines, QStringList { CLI::usageLine });
    }
    // Zero models made shows that parse rejects the line before makeModel is called. The store key
    // still has no value, so nothing was written.
    EXPECT_EQ(cli.modelsMade, 0);
    EXPECT_FALSE(cli.app.defaults->value(DashSettings::storeKey(false)));
}

TEST(CliDispatchTest, UnknownWordsAreNamedAndNothingIsStored)
{
    CliHarness cli;
    // This first run writes the stored document, so `before` has something to compare each
    // rejected run with.
    ASSERT_EQ(cli.run(words({ "settings" })), 0);
    const QVariant before = cli.storedDocument();
    // Each word differs from a real command only by letter case, a missing or extra character,
    // emptiness, an accented letter or a trailing space. Lookup is exact, so each one is named as
    // unknown.
    for (const char* word : { "Settings", "appletv-renam", "schedule-", "", "sett\xC3\xA9ings", "settings " }) {
        SCOPED_TRACE(word);
        EXPECT_EQ(cli.run(words({ word, "--theme", "night" })), 2);
        EXPECT_EQ(cli.console.lines, QStringList { QStringLiteral("unknown command ") + QString::fromUtf8(word) });
    }
    EXPECT_EQ(cli.storedDocument(), before);
    // The theme is still paper, so the valid "--theme night" on the rejected lines was never
    // applied.
    EXPECT_EQ(cli.stored().theme, CardTheme::paper);
}

TEST(CliDispatchTest, ARejectedOptionIsReportedBeforeTheWordIsLookedAt)
{
    CliHarness cli;
    // Option values are checked before the word: "nonsense" with a bad theme reports the theme
    // error, not the unknown command.
    EXPECT_EQ(cli.run(words({ "nonsense", "--theme", "dark" })), 2);
    EXPECT_EQ(cli.console.lines, QStringList { QStringLiteral("error: theme is paper, night or auto") });
    // Layout names are case-sensitive, and the message echoes the value as typed.
    EXPECT_EQ(cli.run(words({ "settings", "--layout", "Separate" })), 2);
    EXPECT_EQ(
        cli.console.lines, QStringList { QStringLiteral("error: unknown layout Separate (separate or allinone)") });
}

// Every word reaches its command: its first check, its first line without a Frame, or the
// line of a part still to come. The commands' own tests cover the rest.
TEST(CliDispatchTest, EveryCommandWordReachesItsCommand)
{
    // The line, the first console line it should print (empty if it prints none) and the status.
    struct Row
    {
        QStringList line;
        QString first;
        int status;
    };
    const auto notBuilt
        = [](const char* word) { return QString::fromUtf8(word) + ": this part of Korvel is not built yet"; };
    // Status 2 rows are usage lines that name the arguments a command needs; "appletv-rename" with
    // one name is still usage, while two names pass on to the not-built message. Status 1 rows are
    // a missing Frame or a service this harness does not supply. "homekit ON" shows usage, so the
    // argument is compared exactly, while bare "homekit" passes. "clear" needs --dry-run or --yes
    // before it looks for a Frame.
    const std::vector<Row> rows {
        { words({ "companion" }), notBuilt("companion"), 1 },
        { words({ "render" }), QStringLiteral("render DIR"), 2 },
        { words({ "web" }), QStringLiteral("error: web pages can't be drawn in this run"), 1 },
        { words({ "ics" }), QStringLiteral("ics URL"), 2 },
        { words({ "todo-prefix", "id" }), QStringLiteral("todo-prefix ID NAME"), 2 },
        { words({ "immich" }), QStringLiteral("error: the photo server isn't available in this run"), 1 },
        { words({ "list" }), QStringLiteral("error: no Frame"), 1 },
        { words({ "appletv" }), notBuilt("appletv"), 1 },
        { words({ "appletv-rename", "Den" }), QStringLiteral("appletv-rename OLD NEW"), 2 },
        { words({ "appletv-rename", "Den", "Lounge" }), notBuilt("appletv-rename"), 1 },
        { words({ "appletv-cleanup" }), notBuilt("appletv-cleanup"), 1 },
        { words({ "channel", "Kitchen" }), QStringLiteral("channel SCREEN CHANNEL"), 2 },
        { words({ "homekit", "ON" }), QStringLiteral("homekit [on|off]"), 2 },
        { words({ "homekit" }), notBuilt("homekit"), 1 },
        { words({ "cleanup" }), QString(), 0 },
        { words({ "clear", "--keep-dashboard" }), QStringLiteral("clear needs --dry-run or --yes"), 2 },
        { words({ "clear", "--yes" }), QStringLiteral("error: no Frame"), 1 },
        { words({ "weather" }), QStringLiteral("error: the sources aren't available in this run"), 1 },
        { words({ "login-item" }), QStringLiteral("open at login: off"), 0 },
    };
    // One harness serves every row. Each run gets a new model, but the stored settings are shared.
    CliHarness cli;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(cli.run(row.line), row.status);
        // value(0) gives an empty string when nothing was printed, which is how the "cleanup" row
        // matches.
        EXPECT_EQ(cli.console.lines.value(0), row.first);
    }
}

// A run starts no services, so it asks for the access its chosen sources need before the
// command; the settings report asks for calendar access in any case, to say whether it has it.
TEST(CliDispatchTest, AccessNobodyAskedForIsAskedBeforeTheCommand)
{
    // Which sources are chosen, whether the fake calendar service grants access, the command word,
    // the number of access requests expected, and for the report its expected "calendar access: "
    // answer.
    struct Row
    {
        const char* name;
        bool calendars, lists, grants;
        const char* word;
        int requests;
        const char* access; // the report's answer
    };
    // For "login-item" the requests equal the kinds of chosen source: none, 1 with a calendar, 2
    // with a calendar and a list. "settings" asks once even when nothing is chosen, and a refusal
    // still returns 0 and reports false.
    const Row rows[] = {
        { "nothing chosen", false, false, true, "login-item", 0, nullptr },
        { "a calendar chosen", true, false, true, "login-item", 1, nullptr },
        { "a calendar and a list chosen", true, true, true, "login-item", 2, nullptr },
        { "the report, nothing chosen", false, false, true, "settings", 1, "true" },
        { "the report, refused", true, false, false, "settings", 1, "false" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CliHarness cli;
        // Both kinds of access start undetermined, so every request reaches the fake and is
        // counted. `grants` decides the answer.
        cli.app.calendars->events = cli.app.calendars->reminders = CalendarService::Access::notDetermined;
        cli.app.calendars->grants = row.grants;
        DashSettings settings;
        if (row.calendars)
            settings.calendarIDs = { QStringLiteral("cal-1") };
        if (row.lists)
            settings.todoListIDs = { QStringLiteral("list-1") };
        cli.store(settings);
        EXPECT_EQ(cli.run(words({ row.word })), 0);
        EXPECT_EQ(cli.app.calendars->requests, row.requests);
        if (row.access) {
            // The filter picks out the report's single access line. The answer must be followed by
            // two spaces, so a longer word cannot pass the check.
            const QStringList line = cli.console.lines.filter(QStringLiteral("calendar access: "));
            ASSERT_EQ(line.size(), 1);
            EXPECT_TRUE(line[0].startsWith(
                QStringLiteral("calendar access: ") + QString::fromLatin1(row.access) + QStringLiteral("  ")))
                << line[0].toStdString();
        }
    }
}

TEST(CliDispatchTest, SettingsAndConfigureWithoutOptionsPrintTheSameReport)
{
    CliHarness cli;
    // Both runs read the same stored settings, so identical lines show that "configure" with no
    // options changes nothing before it reports.
    ASSERT_EQ(cli.run(words({ "settings" })), 0);
    const QStringList settings = cli.console.lines;
    ASSERT_EQ(cli.run(words({ "configure" })), 0);
    EXPECT_EQ(cli.console.lines, settings);
}

TEST(CliDispatchTest, ThePhotoServerKeyComesFromTheEnvironmentWhenItIsNotEmpty)
{
    CliHarness cli;
    // An empty variable leaves the override unset, so an empty key never replaces the stored one.
    qputenv("KORVEL_IMMICH_KEY", "");
    cli.run(words({ "settings" }));
    EXPECT_EQ(cli.environment.immichKeyOverride, std::nullopt);
    qputenv("KORVEL_IMMICH_KEY", "secret-key");
    cli.run(words({ "settings" }));
    // Unset right after the run, so later tests in the process do not see the variable.
    qunsetenv("KORVEL_IMMICH_KEY");
    EXPECT_EQ(cli.environment.immichKeyOverride, QStringLiteral("secret-key"));
}

// The source commands reach the sources the environment gives: here a loopback server.
TEST(CliSourcesTest, WeatherNewsAndFeedsComeFromTheSources)
{
    TestHttpServer server;
    // One loopback server answers all three sources: the forecast path, an RSS feed with one item,
    // and a calendar with one all-day event.
    server.serve(QStringLiteral("/v1/forecast"), 200,
        R"({"utc_offset_seconds":0,"current":{"temperature_2m":21.4,"apparent_temperature":20.0,"weather_code":0,
            "is_day":1,"wind_speed_10m":5.0},"daily":{"time":["2026-03-25","2026-03-26"],"weather_code":[0,3],
            "temperature_2m_max":[22.0,18.0],"temperature_2m_min":[9.0,8.0]}})",
        "application/json");
    server.serve(QStringLiteral("/news.xml"), 200,
        "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed</title><item><title>Rain at last</title>"
        "</item></channel></rss>",
        "application/rss+xml");
    server.serve(QStringLiteral("/school.ics"), 200,
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//"
        "EN\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20260326\r\n"
        "DTEND;VALUE=DATE:20260327\r\nSUMMARY:Sports day\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
        "text/calendar");

    CliHarness cli;
    // The household's settings list no news feeds, which the final "news" run relies on. Only the
    // weather place is added.
    DashSettings settings = Household().settings;
    settings.setPlace(WeatherPlace { QStringLiteral("Lisbon"), QStringLiteral("Portugal"), 38.72, -9.14 });
    cli.store(settings);
    // Forecast and geocoding both point at the server's URL. The sources are handed to the
    // environment, so every later run in this test uses them.
    cli.environment.sources
        = std::make_shared<Sources>(cli.app.clock, LocalCalendar(QStringLiteral("UTC"), QStringLiteral("en_GB")),
            Sources::Services { server.url(), Geocoder::Services { server.url(), server.url(), QStringLiteral("en") } },
            HttpClient::Options { 4, 10, [] { return false; } }, [](QObject*) { return nullptr; });

    EXPECT_EQ(cli.run(words({ "weather" })), 0);
    // A single line: the provider, the place label, the current temperature (21.4 is printed as
    // 21), weather code 0 as Clear, and "2 days" from the two daily entries.
    EXPECT_EQ(cli.console.lines, QStringList { QStringLiteral("open-meteo: Lisbon, Portugal 21\u00B0 Clear, 2 days") });

    EXPECT_EQ(cli.run(QStringList { QStringLiteral("news"), server.url(QStringLiteral("/news.xml")).toString() }), 0);
    // A headline line is tab-separated: a dash, the feed's host, then the item title. A count line
    // for headlines and feeds follows.
    EXPECT_EQ(cli.console.lines.value(0), QStringLiteral("-\t127.0.0.1\tRain at last"));
    EXPECT_EQ(cli.console.lines.value(1), QStringLiteral("1 headline(s) from 1 feed(s)"));

    EXPECT_EQ(cli.run(QStringList { QStringLiteral("ics"), server.url(QStringLiteral("/school.ics")).toString() }), 0);
    EXPECT_EQ(cli.console.lines.size(), 2);
    // The event line ends with the all-day marker and the summary, followed by the event count.
    EXPECT_TRUE(cli.console.lines.value(0).endsWith(QStringLiteral("  all-day Sports day")));
    EXPECT_EQ(cli.console.lines.value(1), QStringLiteral("1 event(s)"));

    // Without a URL argument and with no feeds in settings, news returns 2 and prints a hint
    // naming both ways to add a feed.
    EXPECT_EQ(cli.run(words({ "news" })), 2);
    EXPECT_EQ(
        cli.console.lines, QStringList { QStringLiteral("no news feeds (Easel \u203A News, or news URL\u2026)") });
}
