/*
 * Tests Frame command bodies called directly through CommandHarness against fake Frame TVs on
 * loopback: the formatting helpers, then status, list with thumbnail writing, slideshow, discover
 * and push. Each test builds a Household whose Frame screens point at a fake TV's host and makes
 * the model with echo on and settings persistence off. It then passes runCommand the words,
 * options and flags the parser would produce. Checks cover the status, the console lines and the
 * model's settings, and whether stored settings stayed untouched.
 */
#include "CommandHarness.h"

#include "TessiroKorvel/cli/FrameCommands.h"
#include "TessiroKorvel/model/DashState.h"
#include "frametv/NetworkInterface.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

using namespace korvel;
using namespace korvel::testing;
using vantrel::testing::FakeFrameTv;

TEST(FrameCommandsTest, HelpersSayWhatTheCommandsPrint)
{
    // Builds a status from minutes (unset means off), shuffle and a category string.
    const auto status = [](std::optional<qint64> minutes, bool shuffle, const char* category) {
        return vantrel::SlideshowStatus { minutes, shuffle, QString::fromLatin1(category) };
    };
    // Unset minutes print "off" whatever the shuffle. Under 60 prints "every N min", 60 prints
    // "every hour", 1440 prints "every day". The category "MY-C0002" and an empty category print
    // "My Photos"; any other is printed as given.
    EXPECT_EQ(CLI::slideshowSummary(status(std::nullopt, true, "MY-C0004")), QStringLiteral("off"));
    EXPECT_EQ(CLI::slideshowSummary(status(3, false, "MY-C0002")), QStringLiteral("every 3 min, in order, My Photos"));
    EXPECT_EQ(CLI::slideshowSummary(status(15, true, "")), QStringLiteral("every 15 min, shuffled, My Photos"));
    EXPECT_EQ(CLI::slideshowSummary(status(60, false, "MY-C0002")), QStringLiteral("every hour, in order, My Photos"));
    EXPECT_EQ(CLI::slideshowSummary(status(1440, true, "MY-C0004")), QStringLiteral("every day, shuffled, MY-C0004"));

    // Unknown and empty parts are dropped, while order and duplicates are kept. A lone comma gives
    // an empty list.
    EXPECT_EQ(CLI::onlyKinds(QStringLiteral("today,bogus,,week,today")),
        (std::vector<CardKind> { CardKind::today, CardKind::week, CardKind::today }));
    EXPECT_TRUE(CLI::onlyKinds(QStringLiteral(",")).empty());

    struct Row
    {
        QString id;
        bool safe;
    };
    // Accepted: ASCII letters, digits, '-' and '_', from 1 to 128 characters. Refused: empty, 129
    // characters, dots, slashes, spaces, a newline and a non-ASCII letter, so an id can never
    // leave the folder it names a file in.
    const Row rows[] = {
        { QStringLiteral("MY_F0003"), true },
        { QStringLiteral("a-b_C9"), true },
        { QString(128, QLatin1Char('x')), true },
        { QString(129, QLatin1Char('x')), false },
        { QString(), false },
        { QStringLiteral(".."), false },
        { QStringLiteral("../../etc/x"), false },
        { QStringLiteral("a/b"), false },
        { QStringLiteral("a.jpg"), false },
        { QStringLiteral("a b"), false },
        { QStringLiteral("ab\n"), false },
        { QStringLiteral("caf\u00E9"), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        EXPECT_EQ(CLI::isSafeContentId(row.id), row.safe);
    }
}

TEST(FrameCommandsTest, StatusReportsEveryFrameAndFailsWhenOneCannotBeReached)
{
    CommandHarness harness;
    FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
    tv.state.device["name"] = "Hall Frame";
    tv.state.device["modelName"] = "QE55LS03";
    tv.addPicture({ .contentId = QStringLiteral("MY_F0001") });
    tv.state.currentContentId = QStringLiteral("MY_F0001");
    tv.state.slideshowValue = QStringLiteral("15");
    Household home;
    // Nothing listens there: the check fails at once.
    home.addFrame(QStringLiteral("Attic"), QStringLiteral("127.0.0.250"));
    home.addFrame(QStringLiteral("Hall"), tv.host());
    harness.make(home.settings);

    // Status is 1 because one Frame failed, yet every Frame is still reported, in the settings'
    // order.
    EXPECT_EQ(harness.runCommand(CLI::status, { QStringLiteral("status") }), 1);
    const QStringList& lines = harness.console.lines;
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    // The failure line is prefixed with the screen's name. Its text comes from the failed
    // connection, so only the prefix is checked.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Attic: error: "))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Hall: Hall Frame  QE55LS03  at ") + tv.host());
    EXPECT_EQ(lines[2], QStringLiteral("  art api: 4.3.4.0  art mode: on  current: MY_F0001"));
    // The fake's slideshow value "15" with no shuffle reads as every 15 min, in order.
    EXPECT_EQ(lines[3], QStringLiteral("  slideshow: every 15 min, in order, My Photos"));

    CommandHarness empty;
    empty.make(Household().settings);
    // With no Frame at all, status is 1 and the message says where to add one.
    EXPECT_EQ(empty.runCommand(CLI::status, { QStringLiteral("status") }), 1);
    EXPECT_EQ(empty.console.lines,
        QStringList { QStringLiteral("error: no Frame (add one with --host, or in Walls \u203A Frames)") });
}

TEST(FrameCommandsTest, ListMarksTheProgramsCardsAndWritesOnlySafeThumbnailNames)
{
    CommandHarness harness;
    FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
    tv.addPicture({ .contentId = QStringLiteral("MY_F0001"),
        .imageDate = QStringLiteral("2025:01:01 10:00:00"),
        .thumbnail = smallJpeg() });
    tv.addPicture({ .contentId = QStringLiteral("MY_F0002"),
        .imageDate = QStringLiteral("2025:02:01 10:00:00"),
        .thumbnail = smallJpeg() });
    tv.addPicture({ .contentId = QString(129, QLatin1Char('x')),
        .imageDate = QStringLiteral("2024:01:01 10:00:00"),
        .thumbnail = smallJpeg() });
    Household home;
    const Screen hall = home.addFrame(QStringLiteral("Hall"), tv.host());
    AppModel& model = harness.make(home.settings);
    // The recorded state marks one id as current and one as pending deletion on the Hall screen.
    DashState state = model.state();
    FrameState record;
    record.host = tv.host();
    record.currentSet = { QStringLiteral("MY_F0002") };
    record.pendingDelete = { QStringLiteral("MY_F0009") }; // gone from the TV, still counted
    state.frames[screenKey(hall.id)] = record;
    model.setState(state);
    QTemporaryDir root;
    // Not created beforehand; the list run writes its thumbnails there.
    const QString folder = root.filePath(QStringLiteral("thumbs"));

    EXPECT_EQ(harness.runCommand(CLI::list, { QStringLiteral("list") }, { { QStringLiteral("--thumbs"), folder } }), 0);
    const QStringList& lines = harness.console.lines;
    // Items are sorted newest image date first. The id in the recorded current set is marked
    // [Korvel]. The count of Korvel's items is 2, because the pending id counts even though it is
    // not on the TV.
    EXPECT_EQ(lines.mid(0, 4),
        (QStringList { QStringLiteral("MY_F0002  2025:02:01 10:00:00  3840x2160  [Korvel]"),
            QStringLiteral("MY_F0001  2025:01:01 10:00:00  3840x2160"),
            QString(129, QLatin1Char('x')) + QStringLiteral("  2024:01:01 10:00:00  3840x2160"),
            QStringLiteral("3 item(s) in My Photos on Hall, 2 recorded as Korvel's") }));
    // The 129-character id fails the safe-id check, so its thumbnail is skipped. The message
    // quotes its first 64 characters.
    EXPECT_TRUE(lines.contains(QStringLiteral("! skipped the thumbnail of \"") + QString(64, QLatin1Char('x'))
        + QStringLiteral("\": that id can't name a file")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("wrote 2 thumbnail(s) to ") + folder);
    // Exactly two files, with no hidden ones. The checks below confirm that a real JPEG was
    // written and that nothing landed beside or above the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
        (QStringList { QStringLiteral("MY_F0001.jpg"), QStringLiteral("MY_F0002.jpg") }));
    EXPECT_EQ(QImageReader(QDir(folder).filePath(QStringLiteral("MY_F0001.jpg"))).format(), QByteArray("jpeg"));
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("escaped.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).absoluteFilePath(QStringLiteral("../escaped.jpg"))));
}

TEST(FrameCommandsTest, ListFailsWithoutAFrameOrWhenTheStoreCannotBeRead)
{
    CommandHarness harness;
    harness.make(Household().settings);
    // Without a Frame, list returns 1 with a bare "error: no Frame".
    EXPECT_EQ(harness.runCommand(CLI::list, { QStringLiteral("list") }), 1);
    EXPECT_EQ(harness.console.lines, QStringList { QStringLiteral("error: no Frame") });

    CommandHarness refused;
    FakeFrameTv& tv = refused.addTv("02:00:00:00:00:01");
    tv.state.pairing = FakeFrameTv::Pairing::refuse;
    Household home;
    home.addFrame(QStringLiteral("Hall"), tv.host());
    refused.make(home.settings);
    // A refused pairing fails the whole command with the TV's reason.
    EXPECT_EQ(refused.runCommand(CLI::list, { QStringLiteral("list") }), 1);
    EXPECT_EQ(
        refused.console.lines, QStringList { QStringLiteral("error: the TV refused the connection (pairing denied)") });
}

TEST(FrameCommandsTest, SlideshowSetsTheIntervalForThisRunAndReportsEachFrame)
{
    struct Row
    {
        const char* name;
        QStringList words;
        std::set<QString> flags;
        bool frameOn;
        int status;
        QStringList lines;
        // The model's slideshow choice and shuffle expected after the run. The defaults are what
        // an unchanged model keeps.
        SlideshowChoice stored = SlideshowChoice::automatic;
        bool shuffle = false;
    };
    // "60 --shuffle" asks for an hour, and Hall reports back the new value. Den has no address, so
    // it prints "unknown". With Hall switched off the status is 1 and only the request line
    // appears, yet the choice still changes. "5" and "AUTO" are not choices, so the status is 2
    // and nothing changes. No value reports the first Frame's current "3" without changing the
    // choice.
    const Row rows[] = {
        { "an hour, shuffled", { QStringLiteral("60") }, { QStringLiteral("--shuffle") }, true, 0,
            { QStringLiteral("asking for: every hour"),
                QStringLiteral("Hall slideshow: every hour, shuffled, My Photos"),
                QStringLiteral("Den slideshow: unknown") },
            SlideshowChoice::hour, true },
        { "off", { QStringLiteral("off") }, {}, true, 0,
            { QStringLiteral("asking for: off"), QStringLiteral("Hall slideshow: off"),
                QStringLiteral("Den slideshow: unknown") },
            SlideshowChoice::off },
        { "every Frame switched off", { QStringLiteral("15") }, {}, false, 1,
            { QStringLiteral("asking for: every 15 min") }, SlideshowChoice::fifteen },
        { "not a choice", { QStringLiteral("5") }, { QStringLiteral("--shuffle") }, true, 2,
            { QStringLiteral("error: use auto, off, 3, 15 or 60") } },
        { "letter case counts", { QStringLiteral("AUTO") }, {}, true, 2,
            { QStringLiteral("error: use auto, off, 3, 15 or 60") } },
        { "no value: what the first Frame runs", {}, {}, true, 0,
            { QStringLiteral("Hall slideshow: every 3 min, in order, My Photos"),
                QStringLiteral("Den slideshow: unknown") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandHarness harness;
        FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
        // The fake starts with a 3-minute slideshow, which the no-value row reports.
        tv.state.slideshowValue = QStringLiteral("3");
        Household home;
        home.addFrame(QStringLiteral("Hall"), tv.host()).enabled = row.frameOn;
        home.addFrame(QStringLiteral("Den"), QString()); // no address: left alone
        AppModel& model = harness.make(home.settings);
        EXPECT_EQ(
            harness.runCommand(CLI::slideshow, QStringList { QStringLiteral("slideshow") } + row.words, {}, row.flags),
            row.status);
        EXPECT_EQ(harness.console.lines, row.lines);
        EXPECT_EQ(model.settings().slideshow, row.stored);
        EXPECT_EQ(model.settings().slideshowShuffle, row.shuffle);
        // Only this run's settings change.
        EXPECT_EQ(DashSettings::load(*harness.defaults, false).slideshow, SlideshowChoice::automatic);
    }
}

TEST(FrameCommandsTest, SlideshowWithoutAValueFailsWhenTheFrameCannotBeReached)
{
    CommandHarness harness;
    Household home;
    home.addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.250"));
    harness.make(home.settings);
    // With no value, the command must reach the Frame to report, so an unreachable host gives 1
    // and one error line.
    EXPECT_EQ(harness.runCommand(CLI::slideshow, { QStringLiteral("slideshow") }), 1);
    ASSERT_EQ(harness.console.lines.size(), 1);
    EXPECT_TRUE(harness.console.lines.first().startsWith(QStringLiteral("error: ")));

    CommandHarness none;
    none.make(Household().settings);
    // With no Frame at all, the same bare message is printed as for list.
    EXPECT_EQ(none.runCommand(CLI::slideshow, { QStringLiteral("slideshow") }), 1);
    EXPECT_EQ(none.console.lines, QStringList { QStringLiteral("error: no Frame") });
}

TEST(FrameCommandsTest, DiscoverListsTheTVsThatAnswer)
{
    CommandHarness harness;
    // A network of its own on loopback: this machine at .1, the TV at .2 of a /30.
    auto tv = std::make_unique<FakeFrameTv>();
    ASSERT_TRUE(tv->start(QStringLiteral("127.0.93.2"))) << tv->errorString().toStdString();
    tv->state.device["name"] = "Hall Frame";
    tv->state.device["modelName"] = "QE55LS03";
    tv->state.device["FrameTVSupport"] = "true";
    AppModel::Collaborators collaborators = harness.collaborators();
    collaborators.discovery.network.interfaces = [] {
        vantrel::NetworkInterface own;
        own.name = QStringLiteral("test0");
        own.address = *vantrel::parseIPv4(QStringLiteral("127.0.93.1"));
        own.netmask = *vantrel::parseIPv4(QStringLiteral("255.255.255.252"));
        own.up = true;
        own.broadcast = true;
        return QList<vantrel::NetworkInterface> { own };
    };
    collaborators.discovery.network.defaultRoute = [] { return QStringLiteral("test0"); };
    // Settings are saved before the model is built by hand, so the model starts from a household.
    // It is built by hand so the discovery collaborators can be replaced.
    Household().settings.save(*harness.defaults, false);
    harness.model = std::make_unique<AppModel>(collaborators);

    EXPECT_EQ(harness.runCommand(CLI::discover, { QStringLiteral("discover") }), 0);
    // A scanning line, one line per TV (address, name, model and its frame flag), then the count.
    EXPECT_EQ(harness.console.lines,
        (QStringList { QStringLiteral("scanning\u2026"), QStringLiteral("127.0.93.2  Hall Frame  QE55LS03  frame=true"),
            QStringLiteral("1 TV(s)") }));
}

TEST(FrameCommandsTest, PushRunsOneUpdateAndReportsEachFrameThatIsOn)
{
    struct Row
    {
        const char* name;
        std::map<QString, QString> opts;
        bool succeeds;
        std::optional<std::vector<CardKind>> kinds;
    };
    // No --only gives no kind filter. "--only" drops unknown and empty parts. The failing row
    // differs only in the update's result.
    const Row rows[] = {
        { "every card", {}, true, std::nullopt },
        { "some kinds", { { QStringLiteral("--only"), QStringLiteral("glance1,nonsense,,glance2") } }, true,
            std::vector<CardKind> { CardKind::glance1, CardKind::glance2 } },
        { "a failed push", {}, false, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandHarness harness;
        FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
        Household home;
        const Screen hall = home.addFrame(QStringLiteral("Hall"), tv.host());
        home.addFrame(QStringLiteral("Den"), QStringLiteral("127.0.0.250")).enabled = false;
        AppModel& model = harness.make(home.settings);
        DashState state = model.state();
        state.lastSummary = QStringLiteral("3 cards on Hall");
        // Two ids are recorded as current on Hall, so the report has something to print.
        state.frames[screenKey(hall.id)].currentSet = { QStringLiteral("MY_F0001"), QStringLiteral("MY_F0002") };
        model.setState(state);
        const bool succeeds = row.succeeds;
        // The stub returns the row's result without touching the TV, so only the status depends on
        // it.
        harness.updates->onShow = [succeeds](AppModel&, Screen, Channel) -> QCoro::Task<bool> { co_return succeeds; };

        // Exactly one update runs, with reason "command line" and the filtered kinds.
        EXPECT_EQ(harness.runCommand(CLI::push, { QStringLiteral("push") }, row.opts), row.succeeds ? 0 : 1);
        ASSERT_EQ(harness.updates->shows.size(), 1u);
        EXPECT_EQ(harness.updates->shows[0].reason, QStringLiteral("command line"));
        EXPECT_EQ(harness.updates->shows[0].kinds, row.kinds);
        // The lines are the same whether the update succeeded or not. Den is disabled and is not
        // reported.
        EXPECT_EQ(harness.console.lines,
            (QStringList { QStringLiteral("summary: 3 cards on Hall  error: -"),
                QStringLiteral("Hall: current=[\"MY_F0001\", \"MY_F0002\"] pending=[]"),
                QStringLiteral("Hall now showing: ?  art mode: ?") }));
    }
}

TEST(FrameCommandsTest, PushWithoutAFrameOnPrintsTheSummaryOnly)
{
    CommandHarness harness;
    harness.make(Household().settings);
    // With no screen, push prints only the summary line, with "-" for the summary and the error
    // text, and returns 1.
    EXPECT_EQ(harness.runCommand(CLI::push, { QStringLiteral("push") }), 1);
    EXPECT_EQ(harness.console.lines,
        QStringList { QStringLiteral("summary: -  error: no TV chosen yet (Walls \u203A Frames or Apple TVs)") });
}
