/*
 * Runs the render command through CommandHarness and checks both the files it writes and the
 * console lines it prints. The main case expects one full-size JPEG per active card kind plus a
 * summary. The others cover a folder that cannot be created, one card whose file is blocked, the
 * --at and --dark options that choose the moment and the evening, and the usage text when no
 * folder is given. The exit codes checked are 0 on success, 1 when writing fails and 2 for bad
 * usage.
 */
#include "CommandHarness.h"

#include "TessiroKorvel/cli/RenderCommands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Returns, in order, every line the expression matches anywhere in, so callers anchor their
// patterns with ^ and $ themselves.
QStringList matching(const QStringList& lines, const QString& pattern)
{
    const QRegularExpression expression(pattern);
    QStringList found;
    for (const QString& line : lines)
        if (expression.match(line).hasMatch())
            found << line;
    return found;
}

} // namespace

TEST(RenderCommandsTest, WritesEveryCardOfTheDeckAsAFullSizeJpeg)
{
    CommandHarness harness;
    Household home;
    AppModel& model = harness.make(home.settings);
    // The expected files come from the model's active card kinds, so the checks follow whatever
    // the default household enables.
    const std::vector<CardKind> kinds = model.settings().activeCardKinds();
    ASSERT_FALSE(kinds.empty());
    QTemporaryDir root;
    // A folder that does not exist yet, two levels down.
    const QString folder = root.filePath(QStringLiteral("cards/today"));
    // Setting KORVEL_CLI_TEST_CARDS keeps the rendered cards after the run so they can be looked
    // at.
    if (qEnvironmentVariableIsSet("KORVEL_CLI_TEST_CARDS"))
        root.setAutoRemove(false);

    // --sample goes in the list of bare flags, not the option map, and shows up below as one true
    // sample snapshot.
    EXPECT_EQ(
        harness.runCommand(CLI::render, { QStringLiteral("render"), folder }, {}, { QStringLiteral("--sample") }), 0);

    const QStringList& lines = harness.console.lines;
    ASSERT_GE(lines.size(), 2);
    // With no weather place, a note comes first; the second line summarises events, weather and
    // after dark.
    EXPECT_EQ(lines.first(), QStringLiteral("note: No weather place chosen."));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^events: \\d+  weather: .+  after dark: (true|false)$"))
                    .match(lines.at(1))
                    .hasMatch())
        << lines.at(1).toStdString();
    // The last line reports the number of cards and the elapsed seconds with two decimals.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^rendered %1 card\\(s\\) in \\d+\\.\\d\\ds$").arg(kinds.size()))
                    .match(lines.last())
                    .hasMatch())
        << lines.last().toStdString();
    EXPECT_EQ(harness.updates->sampleSnapshots, std::vector<bool> { true });

    for (const CardKind& kind : kinds) {
        SCOPED_TRACE(kind.rawValueString().toStdString());
        // Each card's file is named after its kind's raw value plus .jpg, inside the folder given.
        const QString path = QDir(folder).absoluteFilePath(kind.rawValueString() + QStringLiteral(".jpg"));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), QSize(3840, 2160));
        // The printed size is the file size divided by 1024 and truncated, so the expected line is
        // built from the real file: a 250000-byte file prints 244 KB.
        const qint64 kilobytes = QFileInfo(path).size() / 1024;
        const QStringList line = matching(lines,
            QStringLiteral("^%1: 3840x2160  %2 KB  q=0\\.\\d+  -> %3$")
                .arg(kind.rawValueString())
                .arg(kilobytes)
                .arg(QRegularExpression::escape(path)));
        // Exactly one line must describe each card.
        EXPECT_EQ(line.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    }
    // The probe file is gone and nothing else was left.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(kinds.size()));
}

TEST(RenderCommandsTest, AFolderThatCannotBeMadeStopsBeforeDrawing)
{
    CommandHarness harness;
    harness.make(Household().settings);
    QTemporaryDir root;
    // A plain file stands where a parent folder would have to be, so the folder below it cannot be
    // created.
    QFile file(root.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = root.filePath(QStringLiteral("plain-file/cards"));

    // Exit 1 with a single error line and no sample snapshot shows that the command gave up before
    // drawing anything.
    EXPECT_EQ(harness.runCommand(CLI::render, { QStringLiteral("render"), folder }), 1);
    EXPECT_EQ(harness.console.lines, QStringList { QStringLiteral("error: can't write to ") + folder });
    EXPECT_TRUE(harness.updates->sampleSnapshots.empty());
}

TEST(RenderCommandsTest, ACardThatCannotBeWrittenIsReportedAndFailsTheCommand)
{
    CommandHarness harness;
    AppModel& model = harness.make(Household().settings);
    const std::vector<CardKind> kinds = model.settings().activeCardKinds();
    ASSERT_GE(kinds.size(), 2u);
    QTemporaryDir folder;
    // A folder where the first card's file should go: the file cannot replace it.
    const QString blocked = folder.filePath(kinds.front().rawValueString() + QStringLiteral(".jpg"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));

    EXPECT_EQ(harness.runCommand(CLI::render, { QStringLiteral("render"), folder.path() }), 1);

    const QStringList& lines = harness.console.lines;
    // Only one error line, naming the blocked path, and no success line for that card.
    EXPECT_EQ(matching(lines, QStringLiteral("^error: ")),
        QStringList { QStringLiteral("error: couldn't write ") + blocked });
    EXPECT_TRUE(matching(lines, QRegularExpression::escape(QStringLiteral("-> ") + blocked)).isEmpty());
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // The other cards are written all the same.
    EXPECT_EQ(matching(lines, QStringLiteral("  -> ")).size(), qsizetype(kinds.size() - 1));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(kinds.back().rawValueString() + QStringLiteral(".jpg"))));
    // The summary still counts every kind, the failed one included.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("rendered %1 card(s) in ").arg(kinds.size())));
}

TEST(RenderCommandsTest, TheHourAndTheEveningCanBeChosen)
{
    struct Row
    {
        std::optional<QString> at;
        std::optional<QString> dark;
        bool afterDark;
    };
    // The harness's clock stands at 09:00; without weather, after dark is outside 07 to 18 h.
    const Row rows[] = {
        { std::nullopt, std::nullopt, false },
        { QStringLiteral("22"), std::nullopt, true },
        { QStringLiteral("+2"), std::nullopt, true },
        { QStringLiteral("7"), std::nullopt, false },
        { QStringLiteral("25"), std::nullopt, false },
        { QStringLiteral("-3"), std::nullopt, false },
        { QStringLiteral("seven"), std::nullopt, false },
        { QStringLiteral(" 22"), std::nullopt, false },
        { QStringLiteral("99999999999999999999"), std::nullopt, false },
        { QString(), std::nullopt, false },
        { std::nullopt, QStringLiteral("on"), true },
        { QStringLiteral("22"), QStringLiteral("off"), false },
        { QStringLiteral("22"), QStringLiteral("yes"), false },
        { QStringLiteral("22"), QStringLiteral("ON"), false },
    };
    // When --dark is given, after dark is true only for the exact word on; any other value, even
    // ON or yes, gives false over the --at hour. Otherwise --at 22 and +2 land outside 07 to 18
    // and give true, and 7 gives false. 25, -3, a word, a leading space, an overflowing number and
    // an empty value leave the 09:00 clock in force.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.at.value_or(QStringLiteral("(no --at)")).toStdString() + " / "
            + row.dark.value_or(QStringLiteral("(no --dark)")).toStdString());
        CommandHarness harness;
        Household home;
        // No card: only the moment and the summary matter here.
        for (DeckCard& card : home.settings.deck)
            card.enabled = false;
        harness.make(home.settings);
        QTemporaryDir folder;
        std::map<QString, QString> opts;
        if (row.at)
            opts[QStringLiteral("--at")] = *row.at;
        if (row.dark)
            opts[QStringLiteral("--dark")] = *row.dark;

        EXPECT_EQ(harness.runCommand(CLI::render, { QStringLiteral("render"), folder.path() }, opts), 0);
        const QStringList& lines = harness.console.lines;
        // With no cards there are just three lines: the note, the summary and the count.
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(lines.at(1),
            QStringLiteral("events: 0  weather: none  after dark: ")
                + (row.afterDark ? QStringLiteral("true") : QStringLiteral("false")));
        EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("rendered 0 card(s) in ")));
    }
}

TEST(RenderCommandsTest, WithoutAFolderOnlyTheUsageIsPrinted)
{
    CommandHarness harness;
    harness.make(Household().settings);
    // Exit 2 and only the usage line when the folder word is missing.
    EXPECT_EQ(harness.runCommand(CLI::render, { QStringLiteral("render") }), 2);
    EXPECT_EQ(harness.console.lines, QStringList { QStringLiteral("render DIR") });
    EXPECT_TRUE(harness.updates->sampleSnapshots.empty());
}
