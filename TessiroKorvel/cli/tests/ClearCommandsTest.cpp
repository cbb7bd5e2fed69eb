/*
 * Tests the clear and cleanup commands against a fake frame TV through CommandHarness. ClearSetUp
 * builds one frame screen holding three pictures, and a card record that names two of them as the
 * program's current cards, so a test can see which pictures a command deletes and which it keeps.
 * The tests check the exit code, the command's own output lines and the ids left in the fake
 * store. Each case builds its own set-up, so no deletion carries from one case to another.
 */
#include "CommandHarness.h"

#include "TessiroKorvel/cli/ClearCommands.h"
#include "TessiroKorvel/model/DashState.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

using namespace korvel;
using namespace korvel::testing;
using vantrel::testing::FakeFrameTv;

namespace {

// Content ids in the order the fake store holds them, so the comparisons check their order too.
QStringList storeIds(const FakeFrameTv& tv)
{
    QStringList ids;
    for (const FakeFrameTv::Picture& picture : tv.state.pictures)
        ids << picture.contentId;
    return ids;
}

// A Frame holding two of the program's current cards and one picture of the family's.
struct ClearSetUp
{
    CommandHarness harness;
    FakeFrameTv* tv = nullptr;
    Screen hall;

    ClearSetUp()
    {
        tv = &harness.addTv("02:00:00:00:00:01");
        for (const char* id : { "MY_F0001", "MY_F0002", "MY_F0003" })
            tv->addPicture({ .contentId = QString::fromLatin1(id),
                .imageDate = QStringLiteral("2025:01:01 10:00:00"),
                .thumbnail = smallJpeg() });
        Household home;
        hall = home.addFrame(QStringLiteral("Hall"), tv->host());
        // The model is made from settings holding the Hall frame. The record is then written into
        // its state, keyed by that screen, with the fake TV's host.
        AppModel& model = harness.make(home.settings);
        DashState state = model.state();
        FrameState& record = state.frames[screenKey(hall.id)];
        record.host = tv->host();
        record.currentSet = { QStringLiteral("MY_F0002"), QStringLiteral("MY_F0003") };
        model.setState(state);
    }

    // The command runs with the single word "clear", and the flags and options are passed to it.
    int clear(std::set<QString> flags, std::map<QString, QString> opts = {})
    {
        return harness.runCommand(CLI::clear, { QStringLiteral("clear") }, std::move(opts), std::move(flags));
    }
    QStringList lines() const
    {
        // The model's echoed activity lines come between the command's own.
        QStringList own;
        // Lines starting with "· " or "! " are dropped, leaving only the command's own.
        for (const QString& line : harness.console.lines)
            if (!line.startsWith(QStringLiteral("· ")) && !line.startsWith(QStringLiteral("! ")))
                own << line;
        return own;
    }
};

} // namespace

TEST(ClearCommandsTest, ClearNeedsAFlagAndAFrame)
{
    CommandHarness harness;
    harness.make(Household().settings);
    // --keep-dashboard alone is not enough: clear needs --dry-run or --yes, and exits 2 with only
    // that line.
    EXPECT_EQ(
        harness.runCommand(CLI::clear, { QStringLiteral("clear") }, {}, { QStringLiteral("--keep-dashboard") }), 2);
    EXPECT_EQ(harness.console.lines, QStringList { QStringLiteral("clear needs --dry-run or --yes") });

    harness.console.lines.clear();
    // --yes with settings that hold no frame exits 1.
    EXPECT_EQ(harness.runCommand(CLI::clear, { QStringLiteral("clear") }, {}, { QStringLiteral("--yes") }), 1);
    EXPECT_EQ(harness.console.lines, QStringList { QStringLiteral("error: no Frame") });
}

TEST(ClearCommandsTest, ADryRunShowsThePlanAndDeletesNothing)
{
    struct Row
    {
        const char* name;
        std::set<QString> flags;
        QStringList plan;
    };
    // With --keep-dashboard only MY_F0001 is planned for deletion, because the other two are in
    // the record's current set.
    const Row rows[] = {
        { "keeping the dashboard", { QStringLiteral("--dry-run"), QStringLiteral("--keep-dashboard") },
            { QStringLiteral("My Photos on Hall: 3 item(s); would delete 1, keep 2"),
                QStringLiteral("  delete MY_F0001  2025:01:01 10:00:00"),
                QStringLiteral("  keep   MY_F0002  (current dashboard card)"),
                QStringLiteral("  keep   MY_F0003  (current dashboard card)"),
                QStringLiteral("dry run: nothing deleted") } },
        // Both flags: a dry run. Without keeping, the program's own cards go like any picture.
        { "everything", { QStringLiteral("--dry-run"), QStringLiteral("--yes") },
            { QStringLiteral("My Photos on Hall: 3 item(s); would delete 3, keep 0"),
                QStringLiteral("  delete MY_F0001  2025:01:01 10:00:00"),
                QStringLiteral("  delete MY_F0002  2025:01:01 10:00:00"),
                QStringLiteral("  delete MY_F0003  2025:01:01 10:00:00"),
                QStringLiteral("dry run: nothing deleted") } },
    };
    // A fresh ClearSetUp per row, so both rows start from the same three pictures.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClearSetUp setUp;
        EXPECT_EQ(setUp.clear(row.flags), 0);
        EXPECT_EQ(setUp.lines(), row.plan);
        // A dry run leaves the store as it was.
        EXPECT_EQ(storeIds(*setUp.tv), (QStringList { "MY_F0001", "MY_F0002", "MY_F0003" }));
    }
}

TEST(ClearCommandsTest, ClearWithYesDeletesThePlanAndWritesItsThumbnailsFirst)
{
    ClearSetUp setUp;
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("thumbs"));
    // The thumbnails go to a folder that does not exist yet inside a temporary directory.
    EXPECT_EQ(setUp.clear({ QStringLiteral("--yes"), QStringLiteral("--keep-dashboard") },
                  { { QStringLiteral("--thumbs"), folder } }),
        0);
    const QStringList lines = setUp.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("wrote 1 thumbnail(s) to ") + folder)) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("deleted 1 of 1"));
    // Only the one deleted picture gets a thumbnail, named by its content id.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList { QStringLiteral("MY_F0001.jpg") });
    EXPECT_EQ(storeIds(*setUp.tv), (QStringList { "MY_F0002", "MY_F0003" }));
}

TEST(ClearCommandsTest, ClearFailsWhenTheStoreCannotBeListed)
{
    ClearSetUp setUp;
    // A fake that refuses pairing keeps the store from being listed; even a dry run then exits 1,
    // with an error as its last own line.
    setUp.tv->state.pairing = FakeFrameTv::Pairing::refuse;
    EXPECT_EQ(setUp.clear({ QStringLiteral("--dry-run") }), 1);
    ASSERT_FALSE(setUp.lines().isEmpty());
    EXPECT_TRUE(setUp.lines().last().startsWith(QStringLiteral("error: "))) << setUp.lines().last().toStdString();
}

TEST(ClearCommandsTest, CleanupTakesTheRecordedCardsOffAndLeavesTheRest)
{
    ClearSetUp setUp;
    // cleanup deletes the recorded current cards, leaves MY_F0001 and empties the record's current
    // set.
    EXPECT_EQ(setUp.harness.runCommand(CLI::cleanup, { QStringLiteral("cleanup") }), 0);
    EXPECT_EQ(storeIds(*setUp.tv), QStringList { QStringLiteral("MY_F0001") });
    EXPECT_TRUE(setUp.harness.model->state().frames.at(screenKey(setUp.hall.id)).currentSet.empty());

    // With no frame at all, cleanup exits 0 and prints nothing.
    CommandHarness none;
    none.make(Household().settings);
    EXPECT_EQ(none.runCommand(CLI::cleanup, { QStringLiteral("cleanup") }), 0);
    EXPECT_TRUE(none.console.lines.isEmpty());
}
