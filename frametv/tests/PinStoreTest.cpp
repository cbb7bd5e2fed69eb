#include "frametv/PinStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantrel;

namespace {

TEST(KnownTvsFileTest, KeepsPinsAcrossInstancesAndForgets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("known-tvs");
    const QByteArray first(32, '\x11');
    const QByteArray second(32, '\x22');
    {
        KnownTvsFile file(path);
        EXPECT_EQ(file.pin("10.0.0.7"), std::nullopt);
        EXPECT_TRUE(file.setPin("10.0.0.7", first));
        EXPECT_TRUE(file.setPin("frame.local", second));
    }
    KnownTvsFile again(path);
    EXPECT_EQ(again.pin("10.0.0.7"), first);
    EXPECT_EQ(again.pin("frame.local"), second);
    EXPECT_TRUE(again.forget("10.0.0.7"));
    EXPECT_EQ(KnownTvsFile(path).pin("10.0.0.7"), std::nullopt);
    EXPECT_EQ(KnownTvsFile(path).pin("frame.local"), second);
}

TEST(KnownTvsFileTest, SkipsLinesItCannotReadAndRefusesOddHosts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("known-tvs");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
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
    EXPECT_EQ(pins.pin("10.0.0.9"), std::nullopt);
    EXPECT_EQ(pins.pin("10.0.0.10"), std::nullopt);
    EXPECT_FALSE(pins.setPin("a b", QByteArray(32, '\x01')));
    EXPECT_FALSE(pins.setPin("10.0.0.11", QByteArray(5, '\x01')));
    EXPECT_TRUE(pins.setPin("10.0.0.11", QByteArray(32, '\x44')));
    EXPECT_EQ(KnownTvsFile(path).pin("10.0.0.8"), QByteArray(32, '\x33'));
}

TEST(KnownTvsFileTest, FailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    KnownTvsFile pins(dir.filePath("missing-folder/known-tvs"));
    EXPECT_FALSE(pins.setPin("10.0.0.7", QByteArray(32, '\x11')));
    EXPECT_EQ(pins.pin("10.0.0.7"), std::nullopt);
}

} // namespace
