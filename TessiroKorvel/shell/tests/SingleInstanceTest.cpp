/*
 * Tests the single-instance guard. Each SingleInstance writes a running-copy marker into its
 * support folder, holding its id and launch instant. It rechecks the marker on every checkEvery
 * tick and emits quitRequested when the marker names a newer copy. The Copy helper builds one
 * instance over a temporary folder with a manual clock. It records log lines and quit signals, and
 * lets a test read or overwrite the marker between ticks.
 */
#include "TessiroKorvel/shell/SingleInstance.h"

#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

struct Copy
{
    QTemporaryDir folder;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QStringList logged;
    int quits = 0;
    std::unique_ptr<SingleInstance> single;

    explicit Copy(SingleInstance::Copy self)
    {
        single = std::make_unique<SingleInstance>(
            SupportFolder::at(folder.path()), clock, [this](const QString& line) { logged << line; });
        QObject::connect(single.get(), &SingleInstance::quitRequested, [this] { ++quits; });
        single->claim(self);
    }

    QByteArray marker() const
    {
        QFile file(folder.filePath(QStringLiteral("running-copy")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeMarker(const QByteArray& text) const
    {
        QFile file(folder.filePath(QStringLiteral("running-copy")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // Advances the manual clock by one check interval and then drains events, so the check due at
    // that instant has run before the test looks.
    void tick()
    {
        clock->advance(SingleInstance::checkEvery);
        drainEvents();
    }
};

// This copy's id and launch instant; every row's marker is judged against these two numbers.
const SingleInstance::Copy self { 4242, 2'000'000'000 };

} // namespace

TEST(SingleInstanceTest, TheMarkerNamesTheCopyThatLaunchedLast)
{
    Copy copy(self);
    EXPECT_EQ(copy.marker(), QByteArray("4242 2000000000"));
    copy.tick();
    copy.tick();
    EXPECT_EQ(copy.quits, 0);
}

TEST(SingleInstanceTest, QuitsOnlyForANewerCopyInTheMarker)
{
    struct Row
    {
        const char* name;
        QByteArray marker;
        bool quits;
    };
    // Newer means a later instant, or the same instant with a higher id: 4300 2000000000 ties on
    // the instant and wins because 4300 is above 4242. A bare id with no instant also leads to a
    // quit, as does this copy's own marker followed by a newline; a missing file or an older
    // instant does not.
    const Row rows[] = {
        { "newer copy", "4300 2000000001", true },
        { "same instant, higher id", "4300 2000000000", true },
        { "older copy", "4100 1999999999", false },
        { "missing file", QByteArray(), false },
        { "own id with a newline", "4242 2000000000\n", true },
        { "an older version's bare id", "4300", true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Copy copy(self);
        // An empty marker in a row stands for no file at all, so the marker the constructor wrote
        // is removed.
        if (row.marker.isEmpty())
            QFile::remove(copy.folder.filePath(QStringLiteral("running-copy")));
        else
            copy.writeMarker(row.marker);
        copy.tick();
        EXPECT_EQ(copy.quits, row.quits ? 1 : 0);
        // A quit logs exactly quitLine, and no other line is logged in any row.
        EXPECT_EQ(copy.logged, row.quits ? QStringList { SingleInstance::quitLine } : QStringList());
        // An older copy that wrote last is told again through the file.
        if (std::string(row.name) == "older copy")
            EXPECT_EQ(copy.marker(), QByteArray("4242 2000000000"));
        // Once quitting, it says so once.
        copy.tick();
        EXPECT_EQ(copy.quits, row.quits ? 1 : 0);
    }
}

TEST(SingleInstanceTest, AnEmptyMarkerIsNoNewerCopy)
{
    Copy copy(self);
    copy.writeMarker(QByteArray());
    QFile file(copy.folder.filePath(QStringLiteral("running-copy")));
    ASSERT_TRUE(file.exists());
    copy.tick();
    EXPECT_EQ(copy.quits, 0);
}
