/*
 * Checks the two KeyValueStore kinds: one in memory and one backed by an INI file it writes
 * itself. The shared round trips cover byte data, text, Booleans and removal. The INI tests add a
 * second instance on the same file, Booleans written by hand, failing writes, exact agreement with
 * QSettings in both directions, quick rewrites of the same size, and a file that cannot be parsed.
 */
#include "platform/IniKeyValueStore.h"
#include "platform/MemoryKeyValueStore.h"

#include <gtest/gtest.h>
#include <map>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

using namespace korvel;

namespace {

void checkRoundTrips(KeyValueStore& store)
{
    // The document mixes characters that INI gives meaning to (=, ;, brackets) with non-ASCII
    // text, a newline, a backslash and a control byte.
    const QByteArray document(R"({"name":"Küche = Wohnzimmer; [x]","n":1})"
                              "\n\\\x01");
    // Expects a store that starts without this key.
    EXPECT_FALSE(store.data(QStringLiteral("dash.settings")).has_value());
    ASSERT_TRUE(store.setData(QStringLiteral("dash.settings"), document));
    EXPECT_EQ(store.data(QStringLiteral("dash.settings")), document);

    ASSERT_TRUE(store.setValue(QStringLiteral("text"), QStringLiteral("words")));
    // Values keep their type: text is not returned as byte data.
    EXPECT_FALSE(store.data(QStringLiteral("text")).has_value()); // not byte data

    // A missing Boolean reads as false.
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
    // userFilePath() resolves the name under XDG_CONFIG_HOME.
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    IniKeyValueStore store(path);
    checkRoundTrips(store);

    ASSERT_TRUE(store.setData(QStringLiteral("dash.settings"), QByteArray("{}")));
    // A second instance on the same file sees the first one's writes, and the first sees the
    // second's at its next read, so neither answers from a stale copy.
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
    // YES, 1 and 2 count as true; 0, false, no and a missing key count as false.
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
    // A refused write stores nothing.
    EXPECT_FALSE(memory.data(QStringLiteral("dash.settings")).has_value());
}

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every key and value of an INI file as QSettings parses it, read from a copy under a
// new name: for a name it wrote or read before, QSettings may answer from memory.
std::map<QString, QVariant> parsedByQSettings(const QString& path)
{
    static int copies = 0;
    // The counter gives each copy its own name across calls.
    const QString copy = path + QStringLiteral(".copy%1").arg(++copies);
    // A failed copy or a parse error yields an empty map, which then fails the comparisons that
    // use it.
    if (!QFile::copy(path, copy))
        return {};
    const QSettings settings(copy, QSettings::IniFormat);
    std::map<QString, QVariant> entries;
    if (settings.status() == QSettings::NoError)
        for (const QString& key : settings.allKeys())
            entries.emplace(key, settings.value(key));
    return entries;
}

} // namespace

// The store writes its file itself; QSettings, which reads it, must find in it exactly
// what it finds in a file it wrote itself, and a file QSettings wrote keeps every value
// when the store rewrites it.
TEST(KeyValueStoreTest, IniFileReadsBackAsQSettingsWouldWriteIt)
{
    // Every byte value from 0 to 255.
    QByteArray allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes += char(byte);
    // The entries probe escaping and types: quotes and INI separators, every byte, an escaped byte
    // followed by hex-looking text, control characters, a character outside the BMP, surrounding
    // spaces, text that imitates the @ByteArray marker, NUL and commas. They also cover typed
    // scalars, string lists of three, one and no elements, a date-time, a map, an invalid variant,
    // and keys with non-ASCII text, a slash and special characters.
    const std::pair<QString, QVariant> entries[] = {
        { QStringLiteral("dash.settings"), QByteArray(R"({"name":"Zoë \"Hall\"","list":[1,2],"a;b":"c=d"})") },
        { QStringLiteral("bytes"), allBytes },
        { QStringLiteral("hex after escape"),
            QByteArray("\x01"
                       "abc\x7f"
                       "9") },
        { QStringLiteral("text"), QStringLiteral("Küche = Wohnzimmer; [x]\n\\\x01\t1f \"quoted\"") },
        { QStringLiteral("emoji"), QStringLiteral("Tee \U0001F375 und \u00e9") },
        { QStringLiteral("spaces"), QStringLiteral("  both ends  ") },
        { QStringLiteral("at"), QStringLiteral("@ByteArray(not bytes)") },
        { QStringLiteral("nul"), QStringLiteral("a") + QChar(0) + QStringLiteral("1") },
        { QStringLiteral("looks like a list"), QStringLiteral("a, b") },
        { QStringLiteral("flag"), true },
        { QStringLiteral("number"), 42 },
        { QStringLiteral("fraction"), 0.62 },
        { QStringLiteral("list"), QStringList { QStringLiteral("a"), QStringLiteral("b,c"), QString() } },
        { QStringLiteral("one"), QStringList { QStringLiteral("only") } },
        { QStringLiteral("none"), QStringList() },
        { QStringLiteral("when"), QDateTime(QDate(2025, 3, 1), QTime(7, 30), Qt::UTC) },
        { QStringLiteral("map"), QVariantMap { { QStringLiteral("k"), 1 } } },
        { QStringLiteral("invalid"), QVariant() },
        { QStringLiteral("Küche key"), 1 },
        { QStringLiteral("group/key"), 2 },
        { QStringLiteral("per%cent [x]=;"), 3 },
    };
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.ini"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.ini"));
    IniKeyValueStore store(ours);
    {
        QSettings settings(theirs, QSettings::IniFormat);
        for (const auto& [key, value] : entries) {
            // Each entry goes through the store into ours.ini and through QSettings into
            // theirs.ini.
            ASSERT_TRUE(store.setValue(key, value));
            settings.setValue(key, value);
        }
    }
    const auto expected = parsedByQSettings(theirs);
    // QSettings must read back every key it wrote before it can serve as the reference.
    ASSERT_EQ(expected.size(), std::size(entries));
    EXPECT_EQ(parsedByQSettings(ours), expected);
    for (const auto& [key, value] : expected) {
        SCOPED_TRACE(key.toStdString());
        // The store's own reads must match what QSettings parses.
        EXPECT_EQ(store.value(key), value);
    }

    IniKeyValueStore rewritten(theirs);
    ASSERT_TRUE(rewritten.setValue(QStringLiteral("added"), 1));
    auto withAdded = expected;
    // QSettings reads a plain number from an INI file as the string "1", so the expected map holds
    // text.
    withAdded.emplace(QStringLiteral("added"), QStringLiteral("1"));
    EXPECT_EQ(parsedByQSettings(theirs), withAdded);
    // Removing the prefix group also removes group/key.
    ASSERT_TRUE(rewritten.remove(QStringLiteral("group")));
    EXPECT_FALSE(rewritten.value(QStringLiteral("group/key")).has_value());
}

// QSettings parses the file again only when its size or its time in milliseconds has
// changed, and file systems keep that time in ticks of a few milliseconds: a rewrite of
// the same size within one tick must still be read. A tmpfs, where nothing waits for a
// disk, makes such rewrites likely.
TEST(KeyValueStoreTest, RewriteOfTheSameSizeIsReadBack)
{
    // A tmpfs directory is used when it is writable, because there quick same-size rewrites are
    // most likely to fall within one timestamp tick.
    QTemporaryDir dir(
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm/korvel-XXXXXX") : QString());
    ASSERT_TRUE(dir.isValid());
    IniKeyValueStore store(dir.filePath(QStringLiteral("defaults.ini")));
    for (int i = 0; i < 50; ++i) {
        // i % 10 gives one-digit documents, so all 50 writes leave the file the same size.
        const QByteArray document = QByteArray::number(i % 10);
        ASSERT_TRUE(store.setData(QStringLiteral("dash.settings"), document));
        ASSERT_EQ(store.data(QStringLiteral("dash.settings")), document) << "write " << i;
    }
}

TEST(KeyValueStoreTest, FileItCannotReadIsNotWrittenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.ini"));
    // The unclosed [Broken header makes the file unparsable, so the write must fail and leave
    // every byte as it was.
    const QByteArray text = "[General]\na=1\n[Broken\nb=2\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    IniKeyValueStore store(path);
    EXPECT_FALSE(store.setValue(QStringLiteral("c"), 3));
    EXPECT_EQ(fileBytes(path), text);
}
