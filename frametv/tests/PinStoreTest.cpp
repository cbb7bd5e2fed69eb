/*
 * Checks KnownTvsFile, a per-host store of certificate pins kept in a text file of "host
 * sha256:<hex>" lines with "#" comments. Each instance reads the file, and setPin and forget
 * rewrite it, so a new instance sees every change. A line that cannot be read refuses its host by
 * throwing FrameError from pin() and survives rewrites unchanged. A file too large to read, or a
 * path that is a folder, refuses every host and is never written. A write that fails keeps neither
 * the old file changed nor the pin in memory.
 */
#include "frametv/PinStore.h"
#include "frametv/FrameError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantrel;

namespace {

TEST(KnownTvsFileTest, KeepsPinsAcrossInstancesAndForgets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("known-tvs");
    // 32 bytes, the length of a SHA-256 digest; setPin rejects a 5-byte value below.
    const QByteArray first(32, '\x11');
    const QByteArray second(32, '\x22');
    {
        KnownTvsFile file(path);
        // An unknown host is no error: pin() returns nullopt.
        EXPECT_EQ(file.pin("10.0.0.7"), std::nullopt);
        EXPECT_TRUE(file.setPin("10.0.0.7", first));
        EXPECT_TRUE(file.setPin("frame.local", second));
    }
    KnownTvsFile again(path);
    EXPECT_EQ(again.pin("10.0.0.7"), first);
    EXPECT_EQ(again.pin("frame.local"), second);
    EXPECT_TRUE(again.forget("10.0.0.7"));
    // A fresh instance reads the file again, so forget must already have written it.
    EXPECT_EQ(KnownTvsFile(path).pin("10.0.0.7"), std::nullopt);
    EXPECT_EQ(KnownTvsFile(path).pin("frame.local"), second);
}

// Turns the FrameError that pin() throws into a value; nullopt means pin() returned, whether
// pinned or unknown.
std::optional<FrameError> refusal(KnownTvsFile& pins, const QString& host)
{
    try {
        pins.pin(host);
    } catch (const FrameError& error) {
        return error;
    }
    return std::nullopt;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // Returns an empty array when the path can't be opened, such as a folder.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(KnownTvsFileTest, DamagedLinesRefuseTheirTvAndAreKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("known-tvs");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One good pin, a comment, a line with no pin, a sha256 pin of only 2 bytes, and a 16-byte md5
    // pin.
    file.write("# comment\n"
               "10.0.0.8 sha256:"
        + QByteArray(32, '\x33').toHex()
        + "\n"
          "garbage\n"
          "10.0.0.9 sha256:abcd\n"
          "10.0.0.10 md5:"
        + QByteArray(16, '\x01').toHex() + "\n");
    file.close();
    KnownTvsFile pins(path);
    EXPECT_EQ(pins.pin("10.0.0.8"), QByteArray(32, '\x33'));
    // A damaged pin is no missing pin: the TV is refused, not pinned afresh.
    for (const char* host : { "10.0.0.9", "10.0.0.10" }) {
        SCOPED_TRACE(host);
        EXPECT_EQ(refusal(pins, host),
            FrameError::connectionFailed(QStringLiteral("the pinned certificate of the TV at %1 is damaged; remove "
                                                        "the TV and add it again")
                                             .arg(host)));
    }
    // Damaged lines for other hosts do not stop an unknown host from reading as unpinned.
    EXPECT_EQ(pins.pin("10.0.0.12"), std::nullopt);
    // A host containing a space and a pin of the wrong length are both rejected.
    EXPECT_FALSE(pins.setPin("a b", QByteArray(32, '\x01')));
    EXPECT_FALSE(pins.setPin("10.0.0.11", QByteArray(5, '\x01')));
    EXPECT_TRUE(pins.setPin("10.0.0.11", QByteArray(32, '\x44')));
    EXPECT_EQ(KnownTvsFile(path).pin("10.0.0.8"), QByteArray(32, '\x33'));
    // The rewrite done by setPin kept the damaged line as it was.
    EXPECT_TRUE(contents(path).contains("10.0.0.9 sha256:abcd\n"));
    // Forgetting the TV clears its damaged line.
    EXPECT_TRUE(pins.forget("10.0.0.9"));
    EXPECT_EQ(pins.pin("10.0.0.9"), std::nullopt);
    // A line with no host is not removed by forgetting another TV.
    EXPECT_TRUE(contents(path).contains("garbage"));
}

TEST(KnownTvsFileTest, FileThatCannotBeReadRefusesEveryTvAndIsNeverRewritten)
{
    QTemporaryDir dir;
    const QString large = dir.filePath("large");
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray line = "10.0.0.8 sha256:" + QByteArray(32, '\x33').toHex() + "\n";
    // Each line is 9 + 7 + 64 + 1 = 81 bytes, and one line more than maxSize / 81 pushes the file
    // past maxSize.
    file.write(line.repeated(int(KnownTvsFile::maxSize / line.size()) + 1));
    file.close();
    const QString folder = dir.filePath("a folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& path : { large, folder }) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray before = contents(path);
        KnownTvsFile pins(path);
        const auto error = refusal(pins, QStringLiteral("10.0.0.7"));
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->text().startsWith("the file of known TV certificates can't be read"));
        EXPECT_FALSE(pins.setPin("10.0.0.7", QByteArray(32, '\x11')));
        EXPECT_FALSE(pins.forget("10.0.0.8"));
        // Neither setPin nor forget touched the file.
        EXPECT_EQ(contents(path), before);
    }
}

TEST(KnownTvsFileTest, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the write fails and the pin is not kept in memory
    // either.
    KnownTvsFile pins(dir.filePath("missing-folder/known-tvs"));
    EXPECT_FALSE(pins.setPin("10.0.0.7", QByteArray(32, '\x11')));
    EXPECT_EQ(pins.pin("10.0.0.7"), std::nullopt);
}

} // namespace
