#include "StoreGenerations.h"
#include "platform/IniKeyValueStore.h"
#include "platform/testing/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

const QString settingsKey = QStringLiteral("dash.settings");

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray settingsDocument(int generation)
{
    return dumpJson(settingsOfGeneration(generation).toJson());
}

// The settings store and the support folder of one test, in one folder.
struct Stores
{
    explicit Stores(const QString& folderPath)
        : folderPath(folderPath)
        , iniFile(folderPath + QStringLiteral("/defaults.ini"))
        , stateFile(folderPath + QStringLiteral("/state.json"))
        , settings(iniFile)
        , folder(SupportFolder::at(folderPath))
    {
    }
    QString folderPath;
    QString iniFile;
    QString stateFile;
    IniKeyValueStore settings;
    SupportFolder folder;
};

// Fills the file system that holds `folder`, then frees `room` bytes again.
void fillLeaving(const QString& folder, long long room)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray page(4096, 'x');
    off_t size = 0;
    while (::write(fd, page.constData(), std::size_t(page.size())) == page.size())
        size += page.size();
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd, size - room), 0);
    ::close(fd);
    struct statvfs disk;
    ASSERT_EQ(::statvfs(QFile::encodeName(folder).constData(), &disk), 0);
    ASSERT_EQ(static_cast<long long>(disk.f_bavail * disk.f_frsize), room);
}

struct WriterRun
{
    int exitCode = -1;
    QString errors;
};

// Runs the store writer with the writes inside `folder` limited to `freeBytes` in all.
WriterRun runWriterOnFullDisk(const QStringList& arguments, const QString& folder, long long freeBytes)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KORVEL_NO_SPACE_SHIM));
    environment.insert(QStringLiteral("KORVEL_FULL_DISK_FOLDER"), QFileInfo(folder).canonicalFilePath());
    environment.insert(QStringLiteral("KORVEL_FULL_DISK_FREE"), QString::number(freeBytes));
    // The sanitizer runtime wants to be loaded first; the shim goes before it on purpose.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    QProcess writer;
    writer.setProcessEnvironment(environment);
    writer.start(QStringLiteral(KORVEL_STORE_WRITER), arguments);
    if (!writer.waitForFinished(60000))
        return {};
    return { writer.exitStatus() == QProcess::NormalExit ? writer.exitCode() : -1,
        QString::fromLocal8Bit(writer.readAllStandardError()) };
}

// A tmpfs mounted over a temporary folder while it lives, where the test runs in a mount
// namespace of its own (so the mount is private to it and vanishes with it).
class Tmpfs
{
public:
    explicit Tmpfs(const char* options)
    {
        if (qgetenv("KORVEL_PRIVATE_MOUNTS") != "1") {
            m_whyNot = "no private mount namespace could be made here (unshare refused)";
        } else if (::mount(
                       "tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options)
            != 0) {
            m_whyNot = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
        }
    }
    ~Tmpfs()
    {
        if (mounted())
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    bool mounted() const { return m_whyNot.empty(); }
    const std::string& whyNot() const { return m_whyNot; }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    std::string m_whyNot;
};

} // namespace

// Documents under the 16 KiB that Qt buffers are the ones a failed final flush used to
// empty: the settings file and "state.json" were replaced by empty files, and the saves
// reported success.
TEST(StoreDurabilityTest, FullDiskLeavesBothStoredFilesAsTheyWere)
{
    const Tmpfs disk("size=256k");
    if (!disk.mounted())
        GTEST_SKIP() << "No small full file system here: " << disk.whyNot()
                     << ". WritesFailingWithNoSpaceLeaveBothStoredFilesAsTheyWere covers the same path.";
    Stores stores(disk.path());
    ASSERT_TRUE(settingsOfGeneration(1).save(stores.settings, false));
    ASSERT_TRUE(stateOfGeneration(1).save(stores.folder));
    const QByteArray oldIni = fileBytes(stores.iniFile);
    const QByteArray oldState = fileBytes(stores.stateFile);

    const DashSettings newSettings = settingsOfGeneration(7);
    const DashState newState = stateOfGeneration(5);
    ASSERT_GT(settingsDocument(7).size(), 4096);
    ASSERT_LT(IniKeyValueStore::iniText({ { settingsKey, settingsDocument(7) } }).size(), 16384);
    ASSERT_GT(newState.encode().size(), 4096);
    ASSERT_LT(newState.encode().size(), 16384);

    // One page left: room for a lock file, none for a document.
    fillLeaving(stores.folderPath, 4096);
    {
        LogCapture log;
        EXPECT_FALSE(newSettings.save(stores.settings, false));
        EXPECT_FALSE(newState.save(stores.folder));
        EXPECT_EQ(fileBytes(stores.iniFile).toStdString(), oldIni.toStdString());
        EXPECT_EQ(fileBytes(stores.stateFile).toStdString(), oldState.toStdString());
        EXPECT_GE(log.problems().size(), 2);
        EXPECT_TRUE(log.problems().join(QLatin1Char('\n')).contains(QStringLiteral("No space left on device")));
        EXPECT_EQ(fileNames(stores.folderPath),
            (QStringList { QStringLiteral("defaults.ini"), QStringLiteral("defaults.ini.lock"),
                QStringLiteral("filler"), QStringLiteral("state.json") }));
    }

    // With room again, the next write of another key does not carry the failed document.
    ASSERT_TRUE(QFile::remove(stores.folderPath + QStringLiteral("/filler")));
    ASSERT_TRUE(stores.settings.setValue(QStringLiteral("other"), 1));
    EXPECT_EQ(stores.settings.data(settingsKey), settingsDocument(1));
    EXPECT_TRUE(newSettings.save(stores.settings, false));
    EXPECT_TRUE(newState.save(stores.folder));
    EXPECT_EQ(stores.settings.data(settingsKey), settingsDocument(7));
    EXPECT_EQ(fileBytes(stores.stateFile).toStdString(), newState.encode().toStdString());
}

// The same path where no file system can be mounted: a preloaded write(2) that runs out
// of room, in a helper process.
TEST(StoreDurabilityTest, WritesFailingWithNoSpaceLeaveBothStoredFilesAsTheyWere)
{
    QTemporaryDir dir;
    Stores stores(dir.path());
    ASSERT_TRUE(settingsOfGeneration(1).save(stores.settings, false));
    ASSERT_TRUE(stateOfGeneration(1).save(stores.folder));

    struct Row
    {
        const char* name;
        QStringList arguments;
        QString file;
        QByteArray expected;
    };
    const Row rows[] = {
        { "settings", { QStringLiteral("settings"), stores.iniFile, QStringLiteral("7") }, stores.iniFile,
            IniKeyValueStore::iniText({ { settingsKey, settingsDocument(7) } }) },
        { "state.json", { QStringLiteral("state"), stores.folderPath, QStringLiteral("5") }, stores.stateFile,
            stateOfGeneration(5).encode() },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray old = fileBytes(row.file);
        const WriterRun full = runWriterOnFullDisk(row.arguments, stores.folderPath, 4096);
        EXPECT_EQ(full.exitCode, 1);
        EXPECT_TRUE(full.errors.contains(QStringLiteral("No space left on device"))) << full.errors.toStdString();
        EXPECT_EQ(fileBytes(row.file).toStdString(), old.toStdString());
        EXPECT_EQ(fileNames(stores.folderPath),
            (QStringList {
                QStringLiteral("defaults.ini"), QStringLiteral("defaults.ini.lock"), QStringLiteral("state.json") }));

        // With room to spare the same run saves: the shim alone made the difference.
        const WriterRun roomy = runWriterOnFullDisk(row.arguments, stores.folderPath, 1 << 20);
        EXPECT_EQ(roomy.exitCode, 0) << roomy.errors.toStdString();
        EXPECT_EQ(fileBytes(row.file).toStdString(), row.expected.toStdString());
    }
}

// QSettings kept a change it could not write (its lock could not be written on the full
// disk) and sent it with the next write of any key, once there was room again.
TEST(StoreDurabilityTest, FailedSettingsWriteIsNotSentWithTheNextOne)
{
    QTemporaryDir dir;
    Stores stores(dir.path());
    ASSERT_TRUE(settingsOfGeneration(1).save(stores.settings, false));
    const WriterRun run = runWriterOnFullDisk(
        { QStringLiteral("settings-then-room"), stores.iniFile, QStringLiteral("7") }, stores.folderPath, 0);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(stores.settings.data(settingsKey), settingsDocument(1));
    EXPECT_EQ(stores.settings.value(QStringLiteral("other")), QVariant(QStringLiteral("1")));
}

namespace {

// Which generation a stored document is, among the candidates; none when it is none of them.
template <class Encode>
std::optional<int> generationOf(const QByteArray& stored, std::set<int> candidates, Encode encode)
{
    for (int generation : candidates)
        if (encode(generation) == stored)
            return generation;
    return std::nullopt;
}

} // namespace

// A helper saves the settings and "state.json", generation after generation, and is killed
// with SIGKILL at a random moment of its first saves; after each kill both files must hold
// the old or the new complete document, and the settings file every other key it held.
// KORVEL_KILL_ROUNDS sets the number of kills (200 by default).
TEST(StoreDurabilityTest, KilledWhileSavingLeavesTheOldOrTheNewDocuments)
{
    const int rounds
        = qEnvironmentVariableIsSet("KORVEL_KILL_ROUNDS") ? qEnvironmentVariableIntValue("KORVEL_KILL_ROUNDS") : 200;
    // Any local file system shows what a killed process leaves; a tmpfs spares the waits
    // for the disk.
    const Tmpfs disk("size=16m");
    QTemporaryDir dir;
    Stores stores(disk.mounted() ? disk.path() : dir.path());
    ASSERT_TRUE(stores.settings.setValue(QStringLiteral("marker"), QStringLiteral("kept")));
    ASSERT_TRUE(settingsOfGeneration(0).save(stores.settings, false));
    ASSERT_TRUE(stateOfGeneration(0).save(stores.folder));
    const QStringList storedFiles
        = { QStringLiteral("defaults.ini"), QStringLiteral("defaults.ini.lock"), QStringLiteral("state.json") };

    QProcess server;
    // Without the allocation stacks the sanitizer records, a fresh fork of the writer saves
    // at once, instead of first copying the pages of its table of stacks.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS"))
            + QStringLiteral(":malloc_context_size=0:quarantine_size_mb=0"));
    server.setProcessEnvironment(environment);
    server.start(QStringLiteral(KORVEL_STORE_WRITER), { QStringLiteral("serve"), stores.iniFile, stores.folderPath });
    ASSERT_TRUE(server.waitForStarted(30000));
    const auto closeServer = qScopeGuard([&] {
        server.closeWriteChannel();
        server.waitForFinished(30000);
    });
    const auto nextLine = [&server]() -> QByteArray {
        while (!server.canReadLine())
            if (!server.waitForReadyRead(30000))
                return {};
        return server.readLine().trimmed();
    };

    const unsigned seed = std::random_device()();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    using Clock = std::chrono::steady_clock;
    // How long a new writer takes to save both files once: learnt from the first round,
    // which is killed only after that, and kept up to date.
    double pairMicroseconds = 0;
    std::map<int, QByteArray> settingsTexts;
    std::map<int, QByteArray> stateTexts;
    const auto settingsText = [&](int generation) {
        return settingsTexts.try_emplace(generation, settingsDocument(generation)).first->second;
    };
    const auto stateText = [&](int generation) {
        return stateTexts.try_emplace(generation, stateOfGeneration(generation).encode()).first->second;
    };
    int settingsGeneration = 0;
    int stateGeneration = 0;
    int beforeAnyReport = 0; // kills before the first pair was reported saved
    int settingsAhead = 0; // kills after the settings were saved and before "state.json" was
    QStringList leftovers; // any other file a kill left behind

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        const int first = std::max(settingsGeneration, stateGeneration) + 1;
        server.write(QByteArray::number(first) + '\n');
        const QByteArray started = nextLine();
        ASSERT_TRUE(started.startsWith("writer ")) << started.toStdString();
        const pid_t writer = started.mid(7).toInt();

        // The kill falls anywhere in the first save of both files, now and then later. The
        // spin is the random moment itself, not a wait for anything.
        const Clock::time_point forked = Clock::now();
        std::optional<int> last;
        if (round == 0) {
            ASSERT_EQ(nextLine(), QByteArray::number(first));
            last = first;
        } else {
            const std::chrono::duration<double, std::micro> spin(
                std::uniform_real_distribution<double>(0, 1.25 * pairMicroseconds)(random));
            while (Clock::now() - forked < spin) { }
        }
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        const double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - forked).count();
        QByteArray line = nextLine();
        for (; !line.isEmpty() && !line.startsWith("ended ") && !line.startsWith("exited "); line = nextLine())
            last = line.toInt();
        ASSERT_EQ(line, "ended " + QByteArray::number(SIGKILL)) << "the writer did not run until it was killed";
        if (round == 0)
            pairMicroseconds = elapsed;
        else if (last)
            pairMicroseconds = 0.9 * pairMicroseconds + 0.1 * elapsed / (*last - first + 1);
        else if (elapsed > pairMicroseconds)
            pairMicroseconds *= 1.1; // no pair saved in that time: slower than thought

        // Each file holds the generation last reported or the one after it, or, when none
        // was reported, what it held before or the first new one.
        const std::set<int> settingsCandidates
            = last ? std::set<int> { *last, *last + 1 } : std::set<int> { settingsGeneration, first };
        const std::set<int> stateCandidates
            = last ? std::set<int> { *last, *last + 1 } : std::set<int> { stateGeneration, first };
        const QSettings raw(stores.iniFile, QSettings::IniFormat);
        ASSERT_EQ(raw.status(), QSettings::NoError);
        ASSERT_EQ(raw.allKeys(), (QStringList { settingsKey, QStringLiteral("marker") }));
        ASSERT_EQ(stores.settings.value(QStringLiteral("marker")), QVariant(QStringLiteral("kept")));
        const auto settingsNow
            = generationOf(stores.settings.data(settingsKey).value_or(QByteArray()), settingsCandidates, settingsText);
        const auto stateNow = generationOf(fileBytes(stores.stateFile), stateCandidates, stateText);
        ASSERT_TRUE(settingsNow) << "the settings are neither the old nor the new document";
        ASSERT_TRUE(stateNow) << "\"state.json\" is neither the old nor the new document";
        ASSERT_LE(*stateNow, *settingsNow); // the settings are saved first
        beforeAnyReport += !last;
        settingsAhead += *settingsNow > *stateNow;
        settingsGeneration = *settingsNow;
        stateGeneration = *stateNow;

        for (const QString& name : fileNames(stores.folderPath)) {
            if (!storedFiles.contains(name)) {
                leftovers << name;
                QFile::remove(stores.folderPath + QLatin1Char('/') + name);
            }
        }
    }
    std::cout << rounds << " kills, each leaving both files the old or the new complete document: " << beforeAnyReport
              << " before the first pair was saved, " << settingsAhead << " between the settings and \"state.json\"; "
              << leftovers.size() << " left a file behind ("
              << leftovers.mid(0, 5).join(QLatin1String(", ")).toStdString() << "). One save of both took about "
              << int(pairMicroseconds / 1000) << " ms" << (disk.mounted() ? " on a tmpfs" : "") << ".\n";
}
