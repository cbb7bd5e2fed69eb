#include "TessiroKorvel/cli/SettingsCommands.h"
#include "TessiroKorvel/cli/tests/CliHarness.h"

#include <QFile>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Turns a brace list of words into the QStringList that cli.run takes, so each call reads like a
// typed command line.
QStringList line(std::initializer_list<QString> list)
{
    return QStringList(list);
}

// Gives an empty array when the file can't be opened, so a missing state file compares equal to
// another missing one instead of breaking the comparison.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two Frames with cards on them and one Apple TV.
class SettingsCommandsTest : public ::testing::Test
{
protected:
    // Builds two Frames and one TV, stores the settings, then saves a card record in which only
    // Kitchen has entries: two current card ids and one pending delete. Hall gets no entry, which
    // is why the report shows it with empty lists.
    SettingsCommandsTest()
    {
        Household house;
        kitchen = house.addFrame(QStringLiteral("Kitchen"), QStringLiteral("192.0.2.7")).id;
        house.addFrame(QStringLiteral("Hall"), QStringLiteral("192.0.2.8"));
        house.addAppleTV(QStringLiteral("Den"));
        house.settings.calendarIDs = { QStringLiteral("cal-1"), QStringLiteral("cal-2") };
        house.settings.people
            = { TodoPerson { QUuid::createUuid(), QStringLiteral("Ann"), QStringLiteral("#112233") } };
        cli.store(house.settings);

        DashState state;
        FrameState frame;
        frame.currentSet = { QStringLiteral("MY_F0001"), QStringLiteral("MY_F0002") };
        frame.pendingDelete = { QStringLiteral("MY_F0000") };
        // The record is keyed by screenKey of Kitchen's id, so an import that keeps the same
        // screen id reads these entries back.
        state.frames[screenKey(kitchen)] = frame;
        state.lastSummary = QStringLiteral("2 cards on Kitchen");
        EXPECT_TRUE(state.save(SupportFolder::at(cli.app.folder.path())));
    }

    QString statePath() const { return SupportFolder::at(cli.app.folder.path()).filePath(DashState::fileName); }

    CliHarness cli;
    QUuid kitchen;
};

} // namespace

TEST_F(SettingsCommandsTest, TheReportShowsSettingsCardsAndAccess)
{
    // The words after "settings" are ignored and the command still exits 0.
    ASSERT_EQ(cli.run(line({ "settings", "extra", "words" })), 0);
    const QStringList& lines = cli.console.lines;
    // Six lines: the settings JSON, one line for each of the two Frames, the last push, the next
    // push and the access line. Without Frames the report has four, as in the fresh-settings test
    // below.
    ASSERT_EQ(lines.size(), 6);
    const Json settings = parseJson(lines[0].toUtf8());
    EXPECT_EQ(settings["theme"], "paper");
    // Pins the key order of the JSON line: appleTVEnabled must come before cards.
    EXPECT_TRUE(lines[0].indexOf(QStringLiteral("\"appleTVEnabled\"")) < lines[0].indexOf(QStringLiteral("\"cards\"")));
    EXPECT_EQ(lines[1],
        QStringLiteral("frame Kitchen 192.0.2.7: current=[\"MY_F0001\", \"MY_F0002\"] pending=[\"MY_F0000\"]"));
    EXPECT_EQ(lines[2], QStringLiteral("frame Hall 192.0.2.8: current=[] pending=[]"));
    // A dash stands for no value, here no error.
    EXPECT_EQ(lines[3], QStringLiteral("last: 2 cards on Kitchen  error: -"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("next push: ")));
    // With Frames present a next push is scheduled, so the line must not say "off".
    EXPECT_NE(lines[4], QStringLiteral("next push: off"));
    EXPECT_EQ(lines[5], QStringLiteral("calendar access: true  photos access: false  login item: 0"));
}

TEST(SettingsReportTest, FreshSettingsHaveNoFramesAndNoNextPush)
{
    CliHarness cli;
    ASSERT_EQ(cli.run(line({ "settings" })), 0);
    // Four lines: the JSON, last, next push and access, with no Frame lines in between.
    ASSERT_EQ(cli.console.lines.size(), 4);
    EXPECT_EQ(cli.console.lines[1], QStringLiteral("last: -  error: -"));
    EXPECT_EQ(cli.console.lines[2], QStringLiteral("next push: off"));
}

TEST_F(SettingsCommandsTest, ExportedSettingsImportBack)
{
    ASSERT_EQ(cli.run(line({ "export-settings" })), 0);
    const QByteArray exported = cli.console.output;
    EXPECT_TRUE(exported.endsWith("}\n"));
    const Json document = parseJson(exported);
    ASSERT_TRUE(document.contains("settings") && document.contains("state"));
    const DashSettings before = cli.stored();

    // Start over elsewhere, then read the document back.
    CliHarness other;
    other.console.input = exported;
    ASSERT_EQ(other.run(line({ "import-settings" })), 0);
    // The card record line counts every id on every Frame: 2 current plus 1 pending on Kitchen
    // gives 3 ids on 1 Frame, Hall having none.
    EXPECT_EQ(other.console.lines,
        (QStringList { QStringLiteral("card record: 3 Frame card id(s) on 1 Frame(s)"),
            QStringLiteral("settings imported: 2 calendar(s), 0 Reminders list(s), 1 people, Frames 192.0.2.7 "
                           "192.0.2.8, Apple TVs 1") }));
    EXPECT_EQ(other.stored(), before);
    // The imported record keys Kitchen by the same id, so the fixture's current set comes back in
    // order.
    EXPECT_EQ(DashState::load(SupportFolder::at(other.app.folder.path())).frameState(kitchen).currentSet,
        (std::vector<QString> { QStringLiteral("MY_F0001"), QStringLiteral("MY_F0002") }));
}

TEST_F(SettingsCommandsTest, ImportWithoutStateLeavesTheCardRecordAlone)
{
    const QByteArray stateBefore = fileBytes(statePath());
    // Only a settings object and no "state" key; the folder image source is what adds the note
    // line about picking the folder again.
    cli.console.input = R"({"settings": {"theme": "night", "imageSource": "folder", "imageFolder": "/srv/pics"}})";
    ASSERT_EQ(cli.run(line({ "import-settings" })), 0);
    EXPECT_EQ(cli.console.lines,
        (QStringList { QStringLiteral("settings imported: 0 calendar(s), 0 Reminders list(s), 0 people, Frames none, "
                                      "Apple TVs 0"),
            QStringLiteral("note: pick the pictures folder again in Sources \u203A Pictures (the sandbox needs your "
                           "OK)") }));
    EXPECT_EQ(cli.stored().theme, CardTheme::night);
    EXPECT_EQ(cli.stored().refreshMinutes, 30); // missing keys take their defaults
    // Without a state key the card record file must stay untouched.
    EXPECT_EQ(fileBytes(statePath()), stateBefore);
}

// Whatever is wrong with the input, one line, status 2, and neither the settings nor the
// card record change.
TEST_F(SettingsCommandsTest, ABadDocumentChangesNothing)
{
    ASSERT_EQ(cli.run(line({ "settings" })), 0);
    const QVariant settingsBefore = cli.storedDocument();
    const QByteArray stateBefore = fileBytes(statePath());
    const QString notAnExport = QStringLiteral("error: stdin isn't an export-settings file");

    // 100,000 open brackets test nesting depth; huge is a 50 MB value, past the 16 MB limit named
    // in its error line.
    QByteArray deep(100000, '[');
    QByteArray huge = R"({"settings": {"tvName": ")" + QByteArray(50 * 1024 * 1024, 'x') + R"("}})";
    struct Row
    {
        const char* name;
        QByteArray input;
        QString line;
    };
    // All rows but two give the same not-an-export line, including "Night", since enumeration
    // words must match case for case. The card record row has valid settings but a state array,
    // and the settings still must not change, so import writes nothing unless both parts read.
    const std::vector<Row> rows {
        { "empty", QByteArray(), notAnExport },
        { "an array", "[]", notAnExport },
        { "no settings", R"({"state": {}})", notAnExport },
        { "settings not an object", R"({"settings": "night"})", notAnExport },
        { "truncated", R"({"settings": {"theme": "night", "people": [)", notAnExport },
        { "a setting of the wrong type", R"({"settings": {"refreshMinutes": "often"}})", notAnExport },
        { "an unknown enumeration word", R"({"settings": {"theme": "Night"}})", notAnExport },
        { "not UTF-8", "{\"settings\": {\"tvName\": \"\xff\xfe\"}}", notAnExport },
        { "nested 100,000 deep", deep, notAnExport },
        { "a bad card record", R"({"settings": {"theme": "night"}, "state": ["MY_F0001"]})",
            QStringLiteral("error: the card record didn't read") },
        { "50 MB", huge, QStringLiteral("error: stdin couldn't be read or is larger than 16 MB") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cli.console.input = row.input;
        EXPECT_EQ(cli.run(line({ "import-settings" })), 2);
        EXPECT_EQ(cli.console.lines, QStringList { row.line });
        EXPECT_EQ(cli.storedDocument(), settingsBefore);
        EXPECT_EQ(fileBytes(statePath()), stateBefore);
    }
}

TEST_F(SettingsCommandsTest, LoginItemSwitchesOnlyForOnAndOff)
{
    const QString entry = cli.environment.loginItem->path();
    ASSERT_EQ(cli.run(line({ "login-item", "on" })), 0);
    EXPECT_EQ(cli.console.lines, QStringList { QStringLiteral("open at login: on") });
    EXPECT_TRUE(QFile::exists(entry));

    // Only exact lowercase "on" and "off" switch; "yes", "ON", an empty word and "of" print the
    // usage with status 2 and leave the entry in place.
    for (const char* word : { "yes", "ON", "", "of" }) {
        SCOPED_TRACE(word);
        EXPECT_EQ(cli.run(line({ "login-item", QString::fromUtf8(word) })), 2);
        EXPECT_EQ(cli.console.lines, QStringList { QStringLiteral("login-item [on|off]") });
        EXPECT_TRUE(QFile::exists(entry));
    }
    // With no word the command only reports the current state.
    ASSERT_EQ(cli.run(line({ "login-item" })), 0);
    EXPECT_EQ(cli.console.lines, QStringList { QStringLiteral("open at login: on") });
    ASSERT_EQ(cli.run(line({ "settings" })), 0);
    // The settings report's access line follows the switch and now ends in 1.
    EXPECT_TRUE(cli.console.lines.last().endsWith(QStringLiteral("login item: 1")));

    ASSERT_EQ(cli.run(line({ "login-item", "off" })), 0);
    EXPECT_EQ(cli.console.lines, QStringList { QStringLiteral("open at login: off") });
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(SettingsCommandsTest, TodoPrefixNeedsTheReminders)
{
    // No data server is reachable in this test's session.
    EXPECT_EQ(cli.run(line({ "todo-prefix", "id-1", "Ann" })), 1);
    // Exit status 1 and this single line, with no partial output.
    EXPECT_EQ(cli.console.lines, QStringList { QStringLiteral("error: no Reminders access in this process") });
}
