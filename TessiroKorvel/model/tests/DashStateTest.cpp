/*
 * Checks how the dashboard's bookkeeping record is stored in "state.json", read back and reshaped
 * in memory. The fixture gives each test a fresh temporary directory wrapped as a SupportFolder,
 * plus helpers that read and write raw files in it by name, so tests can plant hand-made documents
 * and inspect exactly what was written. Most tests write a document, load it, and check both the
 * record and that loading left the file untouched. Saving is the only step that changes files: it
 * writes the sorted, indented document and first keeps an unreadable old file aside under a new
 * name. The last three tests cover the record's methods that move frame bookkeeping between the
 * top level and per-screen entries.
 */
#include "TessiroKorvel/model/DashState.h"
#include "platform/testing/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvel;

namespace {

// Two fixed screen ids, used through screenKey as map keys; being fixed lets the pinned file spell
// the key out.
const QUuid screenOne = QUuid::fromString(QStringLiteral("{0E3C1F52-8D7A-4B7E-9C11-2F4A6B8D0E13}"));
const QUuid screenTwo = QUuid::fromString(QStringLiteral("{7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"));

// Parses ISO text into a Moment; every string used here carries an explicit zone.
Moment utc(const char* iso)
{
    return Moment::fromDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

class DashStateTest : public ::testing::Test
{
protected:
    // Joins a bare file name onto the temporary root.
    QString path(const char* name) const { return QDir(m_root.path()).filePath(QString::fromLatin1(name)); }
    QByteArray read(const char* name) const
    {
        QFile file(path(name));
        // A missing or unopenable file reads as an empty array, so these checks cannot tell a
        // missing file from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        // A fatal assertion inside a helper only returns from the helper, so a failed open skips
        // the write but the calling test carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    DashState load() const { return DashState::load(m_folder); }
    bool save(const DashState& state) const { return state.save(m_folder); }

    // Declared before m_folder because members are built in declaration order and m_folder is made
    // from this directory's path.
    QTemporaryDir m_root;
    SupportFolder m_folder = SupportFolder::at(m_root.path());
};

// A record with top-level summaries, one screen with data, one screen left at its defaults and one
// frame entry, while the top-level frame fields stay empty.
DashState fullRecord()
{
    DashState state;
    state.todoSignature = QStringLiteral("digest-1");
    state.lastAttempt = utc("2025-03-01T07:30:00Z");
    state.lastSuccess = utc("2025-03-01T07:30:00Z");
    state.lastSummary = QStringLiteral("Kitchen: 3 cards");
    state.lastError = QStringLiteral("Hall: The TV did not answer.");
    ScreenState screen;
    screen.channelID = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
    screen.appliedAt = utc("2025-02-28T22:00:05Z");
    screen.lastSummary = QStringLiteral("3 cards");
    state.screens[screenKey(screenOne)] = screen;
    // A default screen still has its own entry, so a round trip must keep entries that hold
    // nothing.
    state.screens[screenKey(screenTwo)] = ScreenState();
    FrameState frame;
    frame.host = QStringLiteral("192.168.1.40");
    frame.currentSet = { QStringLiteral("MY_F0003"), QStringLiteral("MY_F0001") };
    frame.currentByKind = { { QStringLiteral("today"), QStringLiteral("MY_F0003") },
        { QStringLiteral("glance3"), QStringLiteral("MY_F0001") } };
    frame.pendingDelete = { QStringLiteral("MY_F0000") };
    state.frames[screenKey(screenOne)] = frame;
    return state;
}

// Whether every object in the document lists its keys in sorted order.
bool keysSorted(const Json& json)
{
    // Arrays are searched element by element, since objects inside them must be sorted too.
    if (json.is_array()) {
        for (const auto& element : json)
            if (!keysSorted(element))
                return false;
        return true;
    }
    if (!json.is_object())
        return true;
    std::string previous;
    // The test only means something because Json keeps the order keys had in the text instead of
    // re-sorting them.
    for (auto it = json.begin(); it != json.end(); ++it) {
        // previous starts empty, which no key sorts before, so the first key always passes.
        if (it.key() < previous || !keysSorted(it.value()))
            return false;
        previous = it.key();
    }
    return true;
}

} // namespace

// With no file the record is the default one, and loading creates no file.
TEST_F(DashStateTest, NoFileLoadsTheEmptyRecordAndWritesNothing)
{
    EXPECT_EQ(load(), DashState());
    EXPECT_TRUE(QDir(m_root.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DashStateTest, RoundTripsThroughAPrettySortedFileWithIsoDates)
{
    const DashState state = fullRecord();
    ASSERT_TRUE(save(state));
    const QByteArray text = read("state.json");
    // The first key sits on its own line with two spaces of indent; an empty map is still written,
    // so currentByKind appears.
    EXPECT_TRUE(text.contains("\n  \"currentByKind\""));
    EXPECT_TRUE(text.contains("\"lastAttempt\": \"2025-03-01T07:30:00Z\""));
    EXPECT_TRUE(text.contains("\"appliedAt\": \"2025-02-28T22:00:05Z\""));
    EXPECT_TRUE(text.contains(screenKey(screenOne).toUtf8()));
    // The written text is parsed again so every nested object's key order can be checked.
    EXPECT_TRUE(keysSorted(parseJson(text)));
    EXPECT_EQ(load(), state);
}

// The stored names, their order and their forms, written out by hand: a key misspelled
// alike in reader and writer would pass every round trip.
TEST_F(DashStateTest, FullFileIsPinned)
{
    // Every field at both levels is set so every stored name shows up in the text.
    DashState state;
    state.host = QStringLiteral("10.0.0.5");
    state.currentSet = { QStringLiteral("MY_F0009") };
    state.currentByKind = { { QStringLiteral("today"), QStringLiteral("MY_F0009") } };
    state.incoming = { QStringLiteral("MY_F0010") };
    state.pendingDelete = { QStringLiteral("MY_F0008") };
    state.todoSignature = QStringLiteral("digest-1");
    state.lastAttempt = utc("2025-03-01T07:30:00Z");
    state.lastSuccess = utc("2025-03-01T06:00:00Z");
    state.lastSummary = QStringLiteral("Kitchen: 3 cards");
    state.lastError = QStringLiteral("Hall: The TV did not answer.");
    ScreenState screen;
    screen.channelID = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
    screen.appliedAt = utc("2025-02-28T22:00:05Z");
    screen.wantedID = QUuid::fromString(QStringLiteral("{66666666-7777-4888-9999-aaaaaaaaaaaa}"));
    screen.switchFailedAt = utc("2025-03-01T07:31:00Z");
    screen.lastAttempt = utc("2025-03-01T07:30:00Z");
    screen.lastSuccess = utc("2025-03-01T06:00:00Z");
    screen.lastSummary = QStringLiteral("3 cards");
    screen.lastError = QStringLiteral("Switch failed.");
    screen.todoSignature = QStringLiteral("digest-2");
    state.screens[screenKey(screenOne)] = screen;
    // The FrameState members run host, currentSet, currentByKind, incoming, pendingDelete, which
    // is why "MY_F0004" comes out under incoming.
    state.frames[screenKey(screenOne)]
        = FrameState { QStringLiteral("192.168.1.40"), { QStringLiteral("MY_F0003"), QStringLiteral("MY_F0001") },
              { { QStringLiteral("today"), QStringLiteral("MY_F0003") },
                  { QStringLiteral("glance3"), QStringLiteral("MY_F0001") } },
              { QStringLiteral("MY_F0004") }, { QStringLiteral("MY_F0000") } };
    ASSERT_TRUE(save(state));
    // Keys are sorted at every depth but arrays keep their own order ("MY_F0003" before
    // "MY_F0001"); ids lose their braces and come out in upper case, including the lower-case
    // wantedID; the text ends with a newline.
    EXPECT_EQ(read("state.json").toStdString(), R"({
  "currentByKind": {
    "today": "MY_F0009"
  },
  "currentSet": [
    "MY_F0009"
  ],
  "frames": {
    "0E3C1F52-8D7A-4B7E-9C11-2F4A6B8D0E13": {
      "currentByKind": {
        "glance3": "MY_F0001",
        "today": "MY_F0003"
      },
      "currentSet": [
        "MY_F0003",
        "MY_F0001"
      ],
      "host": "192.168.1.40",
      "incoming": [
        "MY_F0004"
      ],
      "pendingDelete": [
        "MY_F0000"
      ]
    }
  },
  "host": "10.0.0.5",
  "incoming": [
    "MY_F0010"
  ],
  "lastAttempt": "2025-03-01T07:30:00Z",
  "lastError": "Hall: The TV did not answer.",
  "lastSuccess": "2025-03-01T06:00:00Z",
  "lastSummary": "Kitchen: 3 cards",
  "pendingDelete": [
    "MY_F0008"
  ],
  "screens": {
    "0E3C1F52-8D7A-4B7E-9C11-2F4A6B8D0E13": {
      "appliedAt": "2025-02-28T22:00:05Z",
      "channelID": "11111111-2222-4333-8444-555555555555",
      "lastAttempt": "2025-03-01T07:30:00Z",
      "lastError": "Switch failed.",
      "lastSuccess": "2025-03-01T06:00:00Z",
      "lastSummary": "3 cards",
      "switchFailedAt": "2025-03-01T07:31:00Z",
      "todoSignature": "digest-2",
      "wantedID": "66666666-7777-4888-9999-AAAAAAAAAAAA"
    }
  },
  "todoSignature": "digest-1"
}
)");
}

TEST_F(DashStateTest, DatesAreWrittenInWholeSeconds)
{
    DashState state;
    // The stored moment lies three quarters of a second past the whole second.
    state.lastAttempt = utc("2025-03-01T07:30:00Z").plusSeconds(0.75);
    ASSERT_TRUE(save(state));
    // The fraction is cut off instead of rounded, since rounding 0.75 would give the next second.
    EXPECT_TRUE(read("state.json").contains("\"2025-03-01T07:30:00Z\""));
    // Saving therefore loses the fraction: the loaded moment is the whole second.
    EXPECT_EQ(load().lastAttempt, utc("2025-03-01T07:30:00Z"));

    // A fraction or an offset written by another hand still reads.
    write("state.json", R"({"lastAttempt": "2025-03-01T08:30:00.5+01:00"})");
    // 08:30:00.5 at +01:00 is 07:30:00.5 in UTC, so reading keeps both the fraction and the
    // offset.
    EXPECT_EQ(load().lastAttempt, utc("2025-03-01T07:30:00Z").plusSeconds(0.5));
}

TEST_F(DashStateTest, EmptyObjectLoadsEmptyAndSavesEveryRequiredKey)
{
    // A bare object is a readable document and gives the default record.
    write("state.json", "{}");
    const DashState state = load();
    EXPECT_EQ(state, DashState());
    ASSERT_TRUE(save(state));
    const Json json = parseJson(read("state.json"));
    // Seven keys are always written, with empty values; unset optional fields such as the dates
    // and summaries are left out.
    const Json expected = parseJson(
        R"({"currentByKind":{},"currentSet":[],"frames":{},"host":"","incoming":[],"pendingDelete":[],"screens":{}})");
    // Reparsing into plain nlohmann::json, whose objects are sorted maps, makes the comparison
    // ignore key order.
    EXPECT_EQ(nlohmann::json::parse(json.dump()), nlohmann::json::parse(expected.dump()));
}

TEST_F(DashStateTest, NullsTakeDefaultsAndUnknownKeysAreDropped)
{
    // Null counts as missing at the top level and inside a frame entry; a frame key that is not an
    // id is still kept.
    write("state.json",
        R"({"host": null, "currentSet": null, "lastError": null, "frames": {"X": {"host": "tv", "incoming": null}},
            "futureKey": [1, 2]})");
    const DashState state = load();
    EXPECT_TRUE(state.host.isEmpty());
    EXPECT_FALSE(state.lastError.has_value());
    ASSERT_EQ(state.frames.count(QStringLiteral("X")), 1u);
    EXPECT_EQ(state.frames.at(QStringLiteral("X")).host, QStringLiteral("tv"));
    ASSERT_TRUE(save(state));
    // Unknown keys are read past but not kept, so a save drops them.
    EXPECT_FALSE(read("state.json").contains("futureKey"));
}

TEST_F(DashStateTest, UnreadableDocumentsLoadAsTheEmptyRecord)
{
    // A wrong type in a top-level field, a date that does not parse or has no zone, a non-object
    // root, broken syntax and an empty file each make the whole record unreadable, even when parts
    // of it were valid.
    const char* documents[] = {
        R"({"host": 42, "frames": {"X": {"host": "tv"}}})",
        R"({"currentSet": "MY_F0001"})",
        R"({"lastSuccess": "yesterday"})",
        R"({"lastAttempt": "2025-03-01T07:30:00"})", // no zone: not a moment
        R"({"todoSignature": 7})",
        R"([{"host": "tv"}])",
        R"({"host": "tv")",
        "",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        write("state.json", document);
        EXPECT_EQ(load(), DashState());
        // Loading never rewrites or moves an unreadable file; that is left to the next save.
        EXPECT_EQ(read("state.json"), QByteArray(document)); // loading leaves the file alone
    }
}

TEST_F(DashStateTest, BadEntryEmptiesOnlyItsOwnMap)
{
    // A bad value inside one screen entry clears only the screens map; frames and top-level fields
    // still load.
    write("state.json", R"({"host": "tv", "screens": {"A": {"appliedAt": "soon"}},
                            "frames": {"B": {"currentSet": ["MY_F1"]}}})");
    korvel::testing::LogCapture log;
    DashState state = load();
    // The one logged problem names the map that was cleared.
    ASSERT_EQ(log.problems().size(), 1);
    EXPECT_TRUE(log.problems().first().contains(QStringLiteral("screens")));
    EXPECT_TRUE(state.screens.empty());
    EXPECT_EQ(state.frames.size(), 1u);
    EXPECT_EQ(state.host, QStringLiteral("tv"));

    // The same rule holds the other way round: a frame entry with the wrong type clears only
    // frames.
    write("state.json", R"({"host": "tv", "screens": {"A": {"lastSummary": "ok"}},
                            "frames": {"B": {"currentSet": "MY_F1"}}, "lastSummary": "fine"})");
    state = load();
    EXPECT_TRUE(state.frames.empty());
    EXPECT_EQ(state.screens.size(), 1u);
    EXPECT_EQ(state.lastSummary, QStringLiteral("fine"));
}

TEST_F(DashStateTest, UploadsOfAnInterruptedPushAreQueuedForDeletion)
{
    // Ids uploaded during a push that never finished show up under incoming at both levels.
    const QByteArray document = R"({"incoming": ["T2"], "pendingDelete": ["T1"],
        "frames": {"S": {"host": "tv", "incoming": ["MY_F2", "MY_F3"], "pendingDelete": ["MY_F1"]}}})";
    write("state.json", document);
    const DashState state = load();
    EXPECT_TRUE(state.incoming.empty());
    // Incoming ids are appended after the ids already waiting, so T1 stays ahead of T2.
    EXPECT_EQ(state.pendingDelete, (std::vector<QString> { QStringLiteral("T1"), QStringLiteral("T2") }));
    const FrameState& frame = state.frames.at(QStringLiteral("S"));
    EXPECT_TRUE(frame.incoming.empty());
    EXPECT_EQ(frame.pendingDelete,
        (std::vector<QString> { QStringLiteral("MY_F1"), QStringLiteral("MY_F2"), QStringLiteral("MY_F3") }));
    // The move happens in memory only; the file is left as written.
    EXPECT_EQ(read("state.json"), document);
}

TEST_F(DashStateTest, UnreadableFileIsKeptAsideBeforeTheFirstSave)
{
    struct Row
    {
        const char* name;
        QByteArray document;
    };
    // Besides a wrong type, a number too large for a double and very deep nesting also make a
    // document unreadable, even though both sit under a key that would be dropped.
    const Row rows[] = {
        { "a field of the wrong type", R"({"host": 42, "frames": {"S": {"currentSet": ["MY_F0001"]}}})" },
        { "a number out of range under an unknown key",
            R"({"frames": {"S": {"currentSet": ["MY_F0001"]}}, "futureKey": 1e400})" },
        { "nested 100,000 deep",
            R"({"frames": {"S": {"currentSet": ["MY_F0001"]}}, "futureKey": )" + QByteArray(100000, '[')
                + QByteArray(100000, ']') + '}' },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the copy kept for the previous row so this row's copy takes the plain name again
        // instead of a numbered one.
        QFile::remove(path("state.json.unreadable"));
        write("state.json", row.document);
        DashState state = load();
        ASSERT_EQ(state, DashState());

        state.lastSummary = QStringLiteral("Kitchen: 2 cards");
        // Captures only from here on, so just the save's messages are counted.
        korvel::testing::LogCapture log;
        ASSERT_TRUE(save(state));
        // The copy holds the unreadable file's exact bytes.
        EXPECT_EQ(read("state.json.unreadable"), row.document);
        EXPECT_EQ(load(), state);
        ASSERT_EQ(log.problems().size(), 1);
        // Keeping a file aside is reported once, at critical level, with the copy's name.
        EXPECT_TRUE(log.problems().first().startsWith(QStringLiteral("critical: ")));
        EXPECT_TRUE(log.problems().first().contains(QStringLiteral("state.json.unreadable")));

        // Later saves over the now readable file leave the kept copy alone.
        state.lastSummary = QStringLiteral("Kitchen: 3 cards");
        ASSERT_TRUE(save(state));
        EXPECT_EQ(read("state.json.unreadable"), row.document);
        // No further message, since the file now read is readable.
        EXPECT_EQ(log.problems().size(), 1);
    }
}

TEST_F(DashStateTest, SecondUnreadableFileIsKeptBesideTheFirst)
{
    const QByteArray first = R"({"host": 42})";
    const QByteArray second = R"({"currentSet": "MY_F0001"})";
    write("state.json", first);
    // Saving without any load still finds the unreadable file on disk and keeps it aside.
    ASSERT_TRUE(save(fullRecord()));
    write("state.json", second);
    ASSERT_TRUE(save(fullRecord()));
    EXPECT_EQ(read("state.json.unreadable"), first);
    // The plain name is taken, so the second copy gets the ".2" suffix.
    EXPECT_EQ(read("state.json.unreadable.2"), second);
    EXPECT_EQ(load(), fullRecord());
}

TEST_F(DashStateTest, FailedSaveIsLoggedAndKeepsTheOldFile)
{
    // The folder cannot be made: a file stands in its place.
    write("blocker", "not a folder");
    const SupportFolder blocked = SupportFolder::at(path("blocker"));
    korvel::testing::LogCapture log;
    // save returns false and logs when the folder cannot be made.
    EXPECT_FALSE(fullRecord().save(blocked));
    EXPECT_FALSE(log.problems().isEmpty());
    // The file standing in the folder's place is not touched.
    EXPECT_EQ(read("blocker"), QByteArray("not a folder"));
}

TEST(DashStateRecordTest, MovesTheSingleFrameBookkeepingIntoAScreen)
{
    DashState nothing;
    // A record with no top-level frame bookkeeping is left as it is, and no empty frame entry is
    // added.
    nothing.todoSignature = QStringLiteral("d");
    DashState unchanged = nothing;
    unchanged.moveFrameStateToScreen(screenOne);
    EXPECT_EQ(unchanged, nothing);
    EXPECT_TRUE(unchanged.frames.empty());

    // Top-level frame fields filled in, with no per-screen frame entries.
    DashState old = fullRecord();
    old.frames.clear();
    old.host = QStringLiteral("10.0.0.5");
    old.currentSet = { QStringLiteral("MY_F9") };
    old.currentByKind = { { QStringLiteral("today"), QStringLiteral("MY_F9") } };
    old.incoming = { QStringLiteral("MY_F10") };
    old.pendingDelete = { QStringLiteral("MY_F8") };

    // Into a screen without a record: it takes the old host.
    DashState moved = old;
    moved.moveFrameStateToScreen(screenOne);
    EXPECT_EQ(moved.frameState(screenOne).host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(moved.frameState(screenOne).currentSet, old.currentSet);
    // All five top-level frame fields are cleared after the move.
    EXPECT_TRUE(moved.host.isEmpty());
    EXPECT_TRUE(moved.currentSet.empty() && moved.currentByKind.empty() && moved.incoming.empty()
        && moved.pendingDelete.empty());
    // Everything that is not frame bookkeeping stays where it was.
    EXPECT_EQ(moved.todoSignature, old.todoSignature);
    EXPECT_EQ(moved.lastAttempt, old.lastAttempt);
    EXPECT_EQ(moved.lastSuccess, old.lastSuccess);
    EXPECT_EQ(moved.lastSummary, old.lastSummary);
    EXPECT_EQ(moved.lastError, old.lastError);
    EXPECT_EQ(moved.screens, old.screens);

    // Into one with a record: its host stays, lists run its own first, the old map wins.
    DashState merged = old;
    FrameState existing;
    existing.host = QStringLiteral("frame.local");
    existing.currentSet = { QStringLiteral("MY_F1") };
    existing.currentByKind
        = { { QStringLiteral("today"), QStringLiteral("MY_F1") }, { QStringLiteral("week"), QStringLiteral("MY_F2") } };
    existing.pendingDelete = { QStringLiteral("MY_F0") };
    merged.frames[screenKey(screenTwo)] = existing;
    merged.moveFrameStateToScreen(screenTwo);
    const FrameState frame = merged.frameState(screenTwo);
    EXPECT_EQ(frame.host, QStringLiteral("frame.local"));
    // Lists put the screen's own ids first: MY_F1 then MY_F9; incoming, empty in the screen's
    // record, takes the old list as it is.
    EXPECT_EQ(frame.currentSet, (std::vector<QString> { QStringLiteral("MY_F1"), QStringLiteral("MY_F9") }));
    EXPECT_EQ(frame.incoming, (std::vector<QString> { QStringLiteral("MY_F10") }));
    EXPECT_EQ(frame.pendingDelete, (std::vector<QString> { QStringLiteral("MY_F0"), QStringLiteral("MY_F8") }));
    // For "today" the old value MY_F9 replaces the screen's MY_F1, while "week", which only the
    // screen had, stays.
    EXPECT_EQ(frame.currentByKind,
        (std::map<QString, QString> { { QStringLiteral("today"), QStringLiteral("MY_F9") },
            { QStringLiteral("week"), QStringLiteral("MY_F2") } }));
}

TEST(DashStateRecordTest, LooksUpFramesByUpperCaseIdAndCountsEveryOwnId)
{
    DashState state = fullRecord();
    // A screen with no frame entry gives a default FrameState instead of failing.
    EXPECT_EQ(state.frameState(screenOne).host, QStringLiteral("192.168.1.40"));
    EXPECT_EQ(state.frameState(screenTwo), FrameState());
    EXPECT_EQ(state.frames.size(), 1u);
    // A lower-case key is not found, so keys must be in the form screenKey gives.
    state.frames[screenKey(screenTwo).toLower()] = FrameState { QStringLiteral("x"), {}, {}, {}, {} };
    EXPECT_EQ(state.frameState(screenTwo), FrameState());

    state.frames[screenKey(screenTwo)]
        = FrameState { QStringLiteral("y"), { QStringLiteral("MY_F0001") }, {}, { QStringLiteral("MY_F0007") }, {} };
    // MY_F0001 is now in both frames' currentSet and in the top-level list as well.
    state.pendingDelete = { QStringLiteral("MY_F0001") };
    // Three from the first Frame, two from the second, one at top level; the repeat counts twice.
    EXPECT_EQ(state.allOwnContentIDs().size(), 6u);
}

TEST(DashStateRecordTest, StartUpMovesOldBookkeepingToTheFirstFrameScreen)
{
    DashSettings settings = DashSettings::defaults();
    // A screen that is not a frame comes first, so the target is the first frame screen, not the
    // first screen.
    Screen appleTV;
    appleTV.kind = Screen::Kind::appleTV(AppleTVRef { QStringLiteral("Den"), QStringLiteral("tv1"), QString(), {} });
    Screen first;
    first.kind = Screen::Kind::frame(FrameRef { QStringLiteral("10.0.0.5"), QStringLiteral("Frame"), {} });
    Screen second = first;
    // A copy would share first's id; a new one keeps the two frame screens apart.
    second.id = Uuid::random();
    settings.screens = { appleTV, first, second };

    DashState withHost;
    withHost.host = QStringLiteral("10.0.0.5");
    // Returns true when something moved.
    EXPECT_TRUE(withHost.moveSingleFrameToFirstFrameScreen(settings));
    EXPECT_EQ(withHost.frameState(first.id).host, QStringLiteral("10.0.0.5"));
    // Only the first frame screen gets an entry.
    EXPECT_EQ(withHost.frames.size(), 1u);

    // Ids without a host move only while no Frame has a record of its own.
    DashState idsOnly;
    idsOnly.currentSet = { QStringLiteral("MY_F1") };
    DashState alreadySplit = idsOnly;
    // The second frame screen already has its own entry, which blocks the move of ids that have no
    // host.
    alreadySplit.frames[screenKey(second.id)] = FrameState { QStringLiteral("tv"), {}, {}, {}, {} };
    const DashState before = alreadySplit;
    EXPECT_TRUE(idsOnly.moveSingleFrameToFirstFrameScreen(settings));
    EXPECT_EQ(idsOnly.frameState(first.id).currentSet, (std::vector<QString> { QStringLiteral("MY_F1") }));
    EXPECT_FALSE(alreadySplit.moveSingleFrameToFirstFrameScreen(settings));
    EXPECT_EQ(alreadySplit, before);

    // Without a Frame screen nothing moves.
    settings.screens = { appleTV };
    DashState kept;
    kept.host = QStringLiteral("10.0.0.5");
    // Returns false, and the top-level host stays in place.
    EXPECT_FALSE(kept.moveSingleFrameToFirstFrameScreen(settings));
    EXPECT_EQ(kept.host, QStringLiteral("10.0.0.5"));
}
