/*
 * Checks SupportFolder, which names and creates a program's folder under XDG_DATA_HOME or at a
 * given path. Also checks writeFileAtomically, which replaces a file in one step. The failure test
 * installs LogCapture to prove that each failed write logs exactly one warning naming the file. It
 * also shows that a failed write leaves the old contents in place and no stray files behind.
 */
#include "platform/SupportFolder.h"
#include "platform/AtomicFile.h"
#include "platform/testing/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvel;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    // Returns empty data when the file cannot be opened, which no test expects as a real result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SupportFolderTest, LivesInTheDataHomeUnderTheGivenName)
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    const SupportFolder folder = SupportFolder::inDataHome(QStringLiteral("Some Program-Test"));
    EXPECT_EQ(folder.path(), QDir(dataHome).filePath(QStringLiteral("Some Program-Test")));
    EXPECT_TRUE(QDir(folder.path()).exists());
    // subfolder both names the folder and creates it, as the existence check shows.
    EXPECT_TRUE(QDir(folder.subfolder(QStringLiteral("LastPush"))).exists());
    EXPECT_EQ(folder.filePath(QStringLiteral("state.json")),
        QDir(dataHome).filePath(QStringLiteral("Some Program-Test/state.json")));
}

TEST(SupportFolderTest, CanBePointedElsewhere)
{
    QTemporaryDir root;
    // The missing parents "a" and "b" are created by at().
    const SupportFolder folder = SupportFolder::at(root.filePath(QStringLiteral("a/b")));
    EXPECT_EQ(folder.filePath(QStringLiteral("x.json")), root.filePath(QStringLiteral("a/b/x.json")));
    EXPECT_TRUE(QDir(root.filePath(QStringLiteral("a/b"))).exists());
}

TEST(SupportFolderTest, AtomicWriteReplacesTheWholeFile)
{
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("state.json"));
    ASSERT_TRUE(writeFileAtomically(path, "a much longer first version"));
    // A long first version followed by a short one shows the file is replaced whole, with no old
    // tail left.
    ASSERT_TRUE(writeFileAtomically(path, "short"));
    EXPECT_EQ(contents(path), QByteArray("short"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("state.json") });
}

TEST(SupportFolderTest, FailedAtomicWriteIsLoggedAndKeepsWhatWasThere)
{
    QTemporaryDir root;
    korvel::testing::LogCapture log;

    // The parent is a file, so nothing can be created in it.
    const QString blocker = root.filePath(QStringLiteral("blocker"));
    ASSERT_TRUE(writeFileAtomically(blocker, "keep me"));
    // A path below a file cannot be created, so the write fails before the blocker is touched.
    EXPECT_FALSE(writeFileAtomically(blocker + QStringLiteral("/state.json"), "new"));
    EXPECT_EQ(contents(blocker), QByteArray("keep me"));
    // One failure gives exactly one warning, and it names the target file.
    ASSERT_EQ(log.problems().size(), 1);
    EXPECT_TRUE(log.problems().first().startsWith(QStringLiteral("warning: ")));
    EXPECT_TRUE(log.problems().first().contains(QStringLiteral("state.json")));

    // The target is a folder with contents: the final rename fails and the folder stays.
    const QString target = root.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/inside")));
    // Renaming onto a folder with contents fails, so the write returns false and a second warning
    // follows.
    EXPECT_FALSE(writeFileAtomically(target, "new"));
    EXPECT_TRUE(QDir(target + QStringLiteral("/inside")).exists());
    EXPECT_EQ(log.problems().size(), 2);
    // Only the two entries remain, so neither failed write left a temporary file.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("blocker"), QStringLiteral("taken") }));
}
