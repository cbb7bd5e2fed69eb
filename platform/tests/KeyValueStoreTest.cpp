#include "platform/IniKeyValueStore.h"
#include "platform/MemoryKeyValueStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace korvel;

namespace {

void checkRoundTrips(KeyValueStore& store)
{
    const QByteArray document(R"({"name":"Küche = Wohnzimmer; [x]","n":1})"
                              "\n\\\x01");
    EXPECT_FALSE(store.data(QStringLiteral("dash.settings")).has_value());
    ASSERT_TRUE(store.setData(QStringLiteral("dash.settings"), document));
    EXPECT_EQ(store.data(QStringLiteral("dash.settings")), document);

    ASSERT_TRUE(store.setValue(QStringLiteral("text"), QStringLiteral("words")));
    EXPECT_FALSE(store.data(QStringLiteral("text")).has_value()); // not byte data

    EXPECT_FALSE(store.boolValue(QStringLiteral("sandboxTest")));
    ASSERT_TRUE(store.setBool(QStringLiteral("sandboxTest"), true));
    EXPECT_TRUE(store.boolValue(QStringLiteral("sandboxTest")));

    ASSERT_TRUE(store.remove(QStringLiteral("dash.settings")));
    EXPECT_FALSE(store.value(QStringLiteral("dash.settings")).has_value());
}

} // namespace

TEST(KeyValueStoreTest, MemoryStoreKeepsValuesByType)
{
    MemoryKeyValueStore store;
    checkRoundTrips(store);
}

TEST(KeyValueStoreTest, IniStoreKeepsValuesAcrossInstances)
{
    const QString path = IniKeyValueStore::userFilePath(QStringLiteral("Korvel Test/defaults.ini"));
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    IniKeyValueStore store(path);
    checkRoundTrips(store);

    ASSERT_TRUE(store.setData(QStringLiteral("dash.settings"), QByteArray("{}")));
    IniKeyValueStore other(path); // as the command line would see it
    EXPECT_EQ(other.data(QStringLiteral("dash.settings")), QByteArray("{}"));
    EXPECT_TRUE(other.boolValue(QStringLiteral("sandboxTest")));
    ASSERT_TRUE(other.setData(QStringLiteral("dash.settings"), QByteArray("[]")));
    EXPECT_EQ(store.data(QStringLiteral("dash.settings")), QByteArray("[]"));
}

TEST(KeyValueStoreTest, BooleansWrittenByHandCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\na=true\nb=YES\nc=1\nd=0\ne=false\nf=no\ng=2\n");
    file.close();
    IniKeyValueStore store(path);
    for (auto [key, expected] : { std::pair { "a", true }, { "b", true }, { "c", true }, { "d", false }, { "e", false },
             { "f", false }, { "g", true }, { "missing", false } }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store.boolValue(QString::fromLatin1(key)), expected);
    }
}

TEST(KeyValueStoreTest, FailedWritesAreReported)
{
    QTemporaryDir dir;
    // A plain file where the folder should be: no write can succeed, even as root.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IniKeyValueStore store(dir.filePath(QStringLiteral("blocker/defaults.ini")));
    EXPECT_FALSE(store.setData(QStringLiteral("dash.settings"), QByteArray("{}")));

    MemoryKeyValueStore memory;
    memory.setRefusesWrites(true);
    EXPECT_FALSE(memory.setData(QStringLiteral("dash.settings"), QByteArray("{}")));
    EXPECT_FALSE(memory.data(QStringLiteral("dash.settings")).has_value());
}
