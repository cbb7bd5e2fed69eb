/*
 * Tests schedule-export and schedule-import, which move a household's channels and screens, with
 * their timetables, as one JSON document. homeWithTimetable gives a known starting point: a teal
 * dashboard channel, a Hall Frame with two slots and a switched-off Lounge TV. Each test builds
 * the model with CommandHarness::make, switches persistence on, feeds console.input, runs the
 * command function and compares both model.settings() and what stored() reads back from
 * harness.defaults. A good import replaces only the lists its document holds; a bad one exits 2
 * with one error line and changes neither the model nor the stored bytes.
 */
#include "CommandHarness.h"

#include "TessiroKorvel/cli/ScreenCommands.h"
#include "TessiroKorvel/cli/TimetableCommands.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// Only channel 0 gets a colour, since the teal dashboard replaces it, which is why the export
// holds exactly one "color" key. Hall shows the dashboard from 7:00 on weekdays and off from 23:00
// every day; Lounge is switched off so a disabled screen is part of the round trip too.
Household homeWithTimetable()
{
    Household home;
    home.dashboard.color = TessiroColor::teal;
    home.settings.channels[0] = home.dashboard;
    Screen& hall = home.addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.250"));
    hall.schedule = { slot(Slot::weekdays(), 7, 0, home.dashboard), slot(Slot::everyDay(), 23, 0, home.off) };
    home.addAppleTV(QStringLiteral("Lounge")).enabled = false;
    return home;
}

// The settings document the model saved, read back.
DashSettings stored(const CommandHarness& harness)
{
    // Reads the settings from the harness's defaults store, so a test sees what was persisted and
    // not only the model in memory.
    return DashSettings::load(*harness.defaults, false);
}

// Writes the same document schedule-export prints; used to build inputs and to compare a re-export
// byte for byte.
QByteArray exported(const DashSettings& settings)
{
    return CLI::Plan::write(settings.channels, settings.screens);
}

} // namespace

TEST(TimetableCommandsTest, AnExportReadsBackUnchanged)
{
    CommandHarness harness;
    const Household home = homeWithTimetable();
    harness.make(home.settings);
    EXPECT_EQ(harness.runCommand(CLI::scheduleExport, { QStringLiteral("schedule-export") }), 0);
    const QByteArray text = harness.console.output;
    EXPECT_TRUE(text.endsWith("}\n"));
    // channels must be printed before screens.
    EXPECT_LT(text.indexOf("\"channels\""), text.indexOf("\"screens\""));
    // Keys sorted in every object, and a channel without a colour or look has neither key.
    EXPECT_LT(text.indexOf("\"defaultChannel\""), text.indexOf("\"enabled\""));
    EXPECT_EQ(text.count("\"color\""), 1);
    EXPECT_EQ(text.count("\"lookID\""), 0);

    // Into another household with the persistence of the import command.
    CommandHarness other;
    AppModel& model = other.make(Household().settings);
    // Persistence is switched on so the import writes to defaults, which stored() then reads.
    model.setPersistSettings(true);
    other.console.input = text;
    EXPECT_EQ(other.runCommand(CLI::scheduleImport, { QStringLiteral("schedule-import") }), 0);
    EXPECT_EQ(model.settings().channels, home.settings.channels);
    EXPECT_EQ(model.settings().screens, home.settings.screens);
    EXPECT_EQ(stored(other).channels, home.settings.channels);
    EXPECT_EQ(stored(other).screens, home.settings.screens);
    EXPECT_EQ(other.console.lines.first(), QStringLiteral("Hall [frame 127.0.0.250]"));
    EXPECT_TRUE(other.console.lines.last().startsWith(QStringLiteral("channels: Dashboard (")));
    // Exporting the imported settings must give the very same bytes, so the round trip is stable.
    EXPECT_EQ(exported(model.settings()), text);
}

TEST(TimetableCommandsTest, AnImportReplacesOnlyTheListsItHolds)
{
    const Household home = homeWithTimetable();
    Channel news;
    news.name = QStringLiteral("News");
    const QUuid missing = QUuid::createUuid();
    Slot lost;
    lost.days = Slot::everyDay();
    lost.minute = 600;
    lost.channel = missing;
    // A copy of Hall given a fresh id, so it can't clash with Hall's, holding one slot at minute
    // 600 that points at a channel id no channel has.
    Screen kitchen = home.settings.screens[0];
    kitchen.id = QUuid::createUuid();
    kitchen.name = QStringLiteral("Kitchen");
    kitchen.schedule = { lost };
    const std::string newsJson = news.toJson().dump();
    const std::string kitchenJson = kitchen.toJson().dump();

    struct Row
    {
        const char* name;
        std::string text;
        std::vector<QString> channels;
        std::vector<QString> screens;
    };
    // The household's channels are Dashboard, Off and Pictures and its screens Hall and Lounge. A
    // missing key or null leaves that list as it was and unknown keys are ignored; a present list
    // replaces only its own list. An empty channel list doesn't stay empty: the stored list ends
    // up holding one channel, Dashboard.
    const Row rows[] = {
        { "nothing", "{}", { "Dashboard", "Off", "Pictures" }, { "Hall", "Lounge" } },
        { "nulls", R"({"channels": null, "screens": null, "other": 1})", { "Dashboard", "Off", "Pictures" },
            { "Hall", "Lounge" } },
        { "channels only", "{\"channels\": [" + newsJson + "]}", { "News" }, { "Hall", "Lounge" } },
        { "screens only, naming a channel that isn't there", "{\"screens\": [" + kitchenJson + "]}",
            { "Dashboard", "Off", "Pictures" }, { "Kitchen" } },
        { "no channels at all", R"({"channels": []})", { "Dashboard" }, { "Hall", "Lounge" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandHarness harness;
        AppModel& model = harness.make(home.settings);
        model.setPersistSettings(true);
        harness.console.input = QByteArray::fromStdString(row.text);
        EXPECT_EQ(harness.runCommand(CLI::scheduleImport, { QStringLiteral("schedule-import") }), 0);
        std::vector<QString> channels;
        for (const Channel& channel : stored(harness).channels)
            channels.push_back(channel.name);
        std::vector<QString> screens;
        for (const Screen& screen : stored(harness).screens)
            screens.push_back(screen.name);
        EXPECT_EQ(channels, row.channels);
        EXPECT_EQ(screens, row.screens);
        EXPECT_TRUE(harness.console.lines.last().startsWith(QStringLiteral("channels: ")));
    }

    // The slot naming a channel that is not there is kept, and shown as "?".
    CommandHarness harness;
    harness.make(home.settings);
    harness.console.input = QByteArray::fromStdString("{\"screens\": [" + kitchenJson + "]}");
    EXPECT_EQ(harness.runCommand(CLI::scheduleImport, { QStringLiteral("schedule-import") }), 0);
    EXPECT_EQ(harness.model->settings().screens.at(0).schedule.at(0).channel, missing);
    EXPECT_TRUE(harness.console.lines.contains(QStringLiteral("  timetable: Every day 10:00 ?; otherwise Dashboard")))
        << harness.console.lines.join(QLatin1Char('\n')).toStdString();
}

TEST(TimetableCommandsTest, ABadTimetableChangesNothing)
{
    const Household home = homeWithTimetable();
    // ordered_json keeps the exported key order, so each edited row differs from a good export
    // only by its one edit.
    Json good = nlohmann::ordered_json::parse(exported(home.settings).toStdString());
    // Copies the good document, applies one change and dumps it, so every row is otherwise a valid
    // export.
    const auto edited = [&](const std::function<void(Json&)>& edit) {
        Json copy = good;
        edit(copy);
        return copy.dump();
    };
    struct Row
    {
        const char* name;
        std::optional<std::string> text; // none: standard input can't be read
        const char* says; // what the line holds after "error: stdin isn't a schedule: "
    };
    // 100,000 open brackets to test the nesting depth limit.
    std::string deep(100000, '[');
    // An empty "says" only demands that some reason follows the prefix. Minutes must be 0 to 1439
    // and days 1 to 7. Duplicates are reported at the later copy: with three channels the pushed
    // one is channels[3], with two screens screens[2], and Hall's two slots make the copy
    // schedule[2].
    const Row rows[] = {
        { "empty input", "", "" },
        { "cut short", exported(home.settings).left(200).toStdString(), "" },
        { "not an object", "[1, 2]", "" },
        { "nested far too deep", deep, "" },
        { "50 MB", std::string(50 * 1024 * 1024, ' '), "longer than" },
        { "unreadable", std::nullopt, "couldn't be read" },
        { "a slot without a minute", edited([](Json& j) { j["screens"][0]["schedule"][0].erase("minute"); }),
            "screens[0].schedule[0].minute" },
        { "a screen without enabled", edited([](Json& j) { j["screens"][1].erase("enabled"); }), "screens[1].enabled" },
        { "a minute past the day", edited([](Json& j) { j["screens"][0]["schedule"][1]["minute"] = 1440; }),
            "screens[0].schedule[1].minute: minute 1440 is outside 0 to 1439" },
        { "a minute before the day", edited([](Json& j) { j["screens"][0]["schedule"][0]["minute"] = -1; }),
            "screens[0].schedule[0].minute: minute -1 is outside 0 to 1439" },
        { "day 0", edited([](Json& j) {
             j["screens"][0]["schedule"][0]["days"] = { 0, 2 };
         }),
            "screens[0].schedule[0].days: day 0 is outside 1 to 7" },
        { "day 8", edited([](Json& j) { j["screens"][0]["schedule"][1]["days"] = { 8 }; }),
            "screens[0].schedule[1].days: day 8 is outside 1 to 7" },
        { "a channel twice", edited([](Json& j) { j["channels"].push_back(j["channels"][1]); }),
            "channels[3].id: another channel has the id" },
        { "a screen twice", edited([](Json& j) { j["screens"].push_back(j["screens"][0]); }),
            "screens[2].id: another screen has the id" },
        { "a slot twice",
            edited([](Json& j) { j["screens"][0]["schedule"].push_back(j["screens"][0]["schedule"][0]); }),
            "screens[0].schedule[2].id: another slot of this screen has the id" },
        { "a bad channel after good screens", edited([](Json& j) { j["channels"][0]["kind"] = "news"; }),
            "channels[0]" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandHarness harness;
        AppModel& model = harness.make(home.settings);
        model.setPersistSettings(true);
        // Snapshot of the stored settings bytes before the run; an absent value compares equal
        // only to another absent one.
        const std::optional<QByteArray> before = harness.defaults->data(DashSettings::storeKey(false));
        // An empty optional makes standard input unreadable, for the row that tests that case.
        harness.console.input
            = row.text ? std::optional(QByteArray::fromStdString(*row.text)) : std::optional<QByteArray>();
        EXPECT_EQ(harness.runCommand(CLI::scheduleImport, { QStringLiteral("schedule-import") }), 2);
        ASSERT_EQ(harness.console.lines.size(), 1) << harness.console.lines.join(QLatin1Char('\n')).toStdString();
        const QString prefix = QStringLiteral("error: stdin isn't a schedule: ");
        EXPECT_TRUE(harness.console.lines.first().startsWith(prefix));
        EXPECT_TRUE(harness.console.lines.first().mid(prefix.size()).contains(QString::fromUtf8(row.says)))
            << harness.console.lines.first().toStdString();
        // Even rows with an empty "says" must print a reason after the prefix.
        EXPECT_GT(harness.console.lines.first().size(), prefix.size());
        EXPECT_EQ(model.settings().channels, home.settings.channels);
        EXPECT_EQ(model.settings().screens, home.settings.screens);
        // The stored bytes must match the snapshot, so a rejected import wrote nothing.
        EXPECT_EQ(harness.defaults->data(DashSettings::storeKey(false)), before);
    }
}
