/*
 * Tests of AppModel, each built on an AppHarness with a manual clock, in-memory defaults, a
 * temporary support folder, the fake Apple TV link and calendars, and the recording update runner.
 * A test usually describes the household with Household, stores it and makes the model through
 * `make`, then drives the model with `setSettings`, `removeScreen`, `stop` or a task, and checks
 * the bookkeeping on disk, the defaults store, the fakes' call lists and the activity log. Time
 * moves only when the test calls `advance`, `waitFor` or `runUntil`; the first two also let short
 * pauses pass by jumping the manual clock. Frame screens point at FakeFrameTv instances on
 * loopback addresses, and a handler that never answers leaves a request hanging.
 */
#include "AppHarness.h"

#include "frametv/FrameError.h"
#include "platform/testing/LogCapture.h"

#include <QFile>
#include <QFileInfo>

using namespace korvel;
using namespace korvel::testing;

TEST(AppModelTest, MovesTheSingleFrameBookkeepingIntoTheFirstFrameScreenAtCreation)
{
    AppHarness harness;
    Household home;
    // The Apple TV is listed before the Frame, so the move must find the first Frame screen rather
    // than simply the first screen.
    home.addAppleTV(QStringLiteral("Den"));
    const Screen frame = home.addFrame(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
    DashState legacy;
    legacy.host = QStringLiteral("10.0.0.5");
    legacy.currentSet = { QStringLiteral("MY_F0001"), QStringLiteral("MY_F0002") };
    legacy.pendingDelete = { QStringLiteral("MY_F0000") };
    // Saved before `make`, so the model meets the legacy record while it is being created.
    ASSERT_TRUE(legacy.save(SupportFolder::at(harness.folder.path())));

    AppModel& model = harness.make(home.settings);

    const DashState onDisk = harness.stateOnDisk();
    // The disk copy equals the model's state, so the emptied single-TV fields were written back,
    // not only changed in memory.
    EXPECT_EQ(onDisk, model.state());
    EXPECT_TRUE(onDisk.host.isEmpty());
    EXPECT_TRUE(onDisk.currentSet.empty());
    const FrameState moved = model.frameStateRecord(frame.id);
    EXPECT_EQ(moved.host, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(moved.currentSet, legacy.currentSet);
    EXPECT_EQ(moved.pendingDelete, legacy.pendingDelete);
}

TEST(AppModelTest, LeavesTheBookkeepingFileAloneWithoutAFrameScreen)
{
    AppHarness harness;
    Household home;
    home.addAppleTV(QStringLiteral("Den"));
    DashState legacy;
    legacy.host = QStringLiteral("10.0.0.5");
    legacy.currentSet = { QStringLiteral("MY_F0001") };
    const SupportFolder folder = SupportFolder::at(harness.folder.path());
    ASSERT_TRUE(legacy.save(folder));
    QFile file(folder.filePath(QString::fromLatin1(DashState::fileName)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A fixed old modification time lets the last check catch a rewrite even when the rewritten
    // bytes are identical.
    ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
    file.close();

    AppModel& model = harness.make(home.settings);

    EXPECT_EQ(model.state().host, QStringLiteral("10.0.0.5"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QFileInfo(file).lastModified().toSecsSinceEpoch(), 1000000000);
}

TEST(AppModelTest, AFirstStartSavesTheDefaultsWithTwoChannelsAndNoScreen)
{
    AppHarness harness;
    // Made directly without `make`, so no settings are stored beforehand and the model has to
    // create and save its own defaults.
    harness.model = std::make_unique<AppModel>(harness.collaborators());
    AppModel& model = *harness.model;

    ASSERT_EQ(model.settings().channels.size(), 2u);
    EXPECT_EQ(model.settings().channels[0].name, QStringLiteral("Dashboard"));
    EXPECT_EQ(model.settings().channels[1].name, QStringLiteral("Off"));
    EXPECT_TRUE(model.settings().screens.empty());
    EXPECT_EQ(DashSettings::load(*harness.defaults, false), model.settings());

    SignalCount changes(model, &AppModel::settingsChanged);
    // With the key removed, a call that wrote the settings would bring it back; the model already
    // holds settings, so `ensureDefaults` neither signals nor writes.
    harness.defaults->remove(DashSettings::storeKey(false));
    model.ensureDefaults();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(harness.defaults->value(DashSettings::storeKey(false)));
}

TEST(AppModelTest, OldSingleTvSettingsGiveAnEnabledFrameScreen)
{
    AppHarness harness;
    DashSettings old = DashSettings::defaults();
    // Only a channel and `tvHost`, no screens: the model turns the host into one Frame screen
    // named "The Frame" and keyed in `frames()` by that screen's ID.
    old.channels = { Household().dashboard };
    old.tvHost = QStringLiteral("192.168.1.40");
    AppModel& model = harness.make(old);

    ASSERT_EQ(model.settings().screens.size(), 1u);
    const Screen& screen = model.settings().screens[0];
    EXPECT_EQ(screen.name, QStringLiteral("The Frame"));
    EXPECT_TRUE(screen.enabled);
    EXPECT_EQ(screen.kind.frameRef()->host, QStringLiteral("192.168.1.40"));
    EXPECT_EQ(screen.defaultChannel, old.channels[0].id);
    ASSERT_EQ(model.frames().size(), 1u);
    EXPECT_EQ(model.frames().at(screen.id)->host(), QStringLiteral("192.168.1.40"));
}

TEST(AppModelTest, StoringEqualSettingsSavesNothingAndStartsNothing)
{
    AppHarness harness;
    Household home;
    home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(home.settings);
    // Removing the stored key makes any save show up as the key reappearing.
    harness.defaults->remove(DashSettings::storeKey(false));
    SignalCount changes(model, &AppModel::settingsChanged);

    model.setSettings(model.settings());
    // A full minute lets any follow-up the change might have scheduled run, so an empty call list
    // means none was scheduled.
    harness.advance(1min);

    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(harness.defaults->value(DashSettings::storeKey(false)));
    EXPECT_TRUE(harness.appleTV->calls.isEmpty());
}

TEST(AppModelTest, ChangesAreSavedOnlyWhilePersistingButFollowedUpEitherWay)
{
    AppHarness harness;
    Household home;
    AppModel& model = harness.make(home.settings);
    harness.defaults->remove(DashSettings::storeKey(false));

    // With persisting off the defaults store stays empty, yet the new Apple TV screen is still
    // checked once the clock moves.
    model.setPersistSettings(false);
    DashSettings changed = model.settings();
    changed.screens.push_back(Household().addAppleTV(QStringLiteral("Den")));
    model.setSettings(changed);
    harness.advance(1s);
    EXPECT_FALSE(harness.defaults->value(DashSettings::storeKey(false)));
    EXPECT_EQ(harness.appleTV->calls, QStringList { QStringLiteral("check Den") });

    model.setPersistSettings(true);
    changed.refreshMinutes = 45;
    model.setSettings(changed);
    // Read straight after `setSettings` without advancing, so the save happens inside the call.
    EXPECT_EQ(DashSettings::load(*harness.defaults, false).refreshMinutes, 45);
}

TEST(AppModelTest, AppleTvLinksAreRefreshedWhenAppleTvScreensComeOrGoButNotWhenRenamed)
{
    AppHarness harness;
    Household home;
    home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(home.settings);
    harness.advance(1s);
    harness.appleTV->calls.clear();

    DashSettings changed = model.settings();
    changed.screens[0].name = QStringLiteral("Study");
    model.setSettings(changed);
    harness.advance(1s);
    // A rename alone leaves the links alone; adding a screen below checks every Apple TV screen,
    // in list order.
    EXPECT_TRUE(harness.appleTV->calls.isEmpty());

    changed.screens.push_back(Household().addAppleTV(QStringLiteral("Kitchen")));
    model.setSettings(changed);
    harness.advance(1s);
    EXPECT_EQ(harness.appleTV->calls, (QStringList { QStringLiteral("check Study"), QStringLiteral("check Kitchen") }));

    harness.appleTV->calls.clear();
    model.removeScreen(changed.screens[1].id);
    harness.advance(1s);
    // After the removal only the remaining screen is checked, and the removed screen's link is
    // forgotten by its ID.
    EXPECT_EQ(harness.appleTV->calls, QStringList { QStringLiteral("check Study") });
    EXPECT_EQ(harness.appleTV->forgotten, std::vector<QUuid> { changed.screens[1].id });
}

TEST(AppModelTest, SlideshowFollowUpsRunOnlyOnceTheServicesRunAndOnlyWhenTheMinutesChange)
{
    AppHarness harness;
    auto& tv = harness.addTv("02:00:00:00:00:01");
    Household home;
    // Settings are not stored in the defaults here until `make`; switching off the automatic push
    // keeps scheduled pushes from adding 40-second runs to the count.
    home.settings.autoPush = false; // keeps the scheduler's ticks out of the way
    home.settings.deck = { DeckCard::fromStarter(DeckCard::Starter::today),
        DeckCard::fromStarter(DeckCard::Starter::week), DeckCard::fromStarter(DeckCard::Starter::todo) };
    home.settings.slideshow = SlideshowChoice::automatic;
    home.addFrame(QStringLiteral("Hall"), tv.host());
    AppModel& model = harness.make(home.settings);
    // Each run on the Frame starts with the 40-second limit of its operation.
    auto runsStarted = [&] {
        // Counts every 40-second wait the manual clock has seen since it was made.
        const auto& history = harness.clock->history();
        return std::count(history.begin(), history.end(), std::chrono::milliseconds(40s));
    };
    auto slideshowLines = [&] { return harness.logLines().filter(QStringLiteral("Hall slideshow")); };

    DashSettings changed = model.settings();
    changed.slideshowShuffle = true;
    model.setSettings(changed);
    drainEvents();
    // Before `startServices`, a settings change starts no run on the Frame.
    EXPECT_EQ(runsStarted(), 0);

    model.startServices();
    changed.slideshowShuffle = false;
    model.setSettings(changed);
    ASSERT_TRUE(harness.waitFor([&] { return slideshowLines().size() == 1; }));
    EXPECT_EQ(runsStarted(), 1);
    // Three cards over the default refresh give one slide every 3 minutes.
    EXPECT_EQ(slideshowLines().last(), QStringLiteral("Hall slideshow: every 3 min"));

    struct Row
    {
        int from;
        int to;
        int runs; // 3 cards: 30 and 40 minutes give 3-minute slides, 60 gives 15
    };
    // Each row first sets `from` and drains, then records the run count and log lines before
    // moving to `to`, so only runs caused by the move to `to` count. 30 to 40 keeps 3-minute
    // slides, so nothing runs; 40 to 60 and 60 to 30 change the minutes, so one run each.
    for (const Row row : { Row { 30, 40, 0 }, Row { 40, 60, 1 }, Row { 60, 30, 1 } }) {
        SCOPED_TRACE(row.to);
        changed.refreshMinutes = row.from;
        model.setSettings(changed);
        drainEvents();
        const auto before = runsStarted();
        const auto lines = slideshowLines().size();
        changed.refreshMinutes = row.to;
        model.setSettings(changed);
        drainEvents();
        EXPECT_EQ(runsStarted() - before, row.runs);
        EXPECT_TRUE(harness.waitFor([&] { return slideshowLines().size() == lines + row.runs; }));
    }
    EXPECT_EQ(slideshowLines().last(), QStringLiteral("Hall slideshow: every 3 min"));
}

TEST(AppModelTest, FrameServicesFollowTheFrameScreens)
{
    AppHarness harness;
    Household home;
    const Screen hall = home.addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.2"));
    AppModel& model = harness.make(home.settings);
    QPointer<FrameService> service = model.frames().at(hall.id);

    DashSettings changed = model.settings();
    changed.screens[0].kind = Screen::Kind::frame(FrameRef { QStringLiteral("127.0.0.9"), QString(), std::nullopt });
    model.setSettings(changed);
    // A host change keeps the same FrameService object and only repoints it.
    EXPECT_EQ(model.frames().at(hall.id), service.data());
    EXPECT_EQ(service->host(), QStringLiteral("127.0.0.9"));

    model.removeScreen(hall.id);
    EXPECT_TRUE(model.frames().empty());
    // The removed service is deleted through the event loop's deferred deletion, so the QPointer
    // empties only after those events run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(service);
    // The removed screen's bookkeeping is dropped from the saved state as well.
    EXPECT_TRUE(harness.stateOnDisk().screens.empty());
}

TEST(AppModelTest, AnAppleTvAnsweringUnderANewNameIsRecordedAndLogged)
{
    AppHarness harness;
    Household home;
    const Screen kitchen = home.addAppleTV(QStringLiteral("Kitchen"));
    harness.make(home.settings);

    AppleTVRef moved = *kitchen.kind.appleTVRef();
    moved.service = QStringLiteral("Kitchen TV");
    // The fake link reports the Apple TV under a new service name, as it would after finding it
    // again.
    harness.appleTV->resolved(kitchen.id, moved);
    EXPECT_EQ(harness.logLines(), QStringList { QStringLiteral("Kitchen now answers as “Kitchen TV”.") });
    // The new service name reaches the stored settings, not only the model.
    EXPECT_EQ(*DashSettings::load(*harness.defaults, false).screens[0].kind.appleTVRef(), moved);

    moved.address = QStringLiteral("10.0.0.7");
    harness.appleTV->resolved(kitchen.id, moved);
    // A changed address alone is taken into the screen but logs no further line.
    EXPECT_EQ(harness.logLines().size(), 1);
    EXPECT_EQ(harness.model->screenWithID(kitchen.id)->kind.appleTVRef()->address, moved.address);
}

TEST(AppModelTest, StoppingARunEndsItAfterTheScreenItIsOn)
{
    struct Row
    {
        const char* name;
        int stops;
        // Starts a run whose first screen, the Frame, waits on a TV that says nothing.
        std::function<std::shared_ptr<TaskOutcome<bool>>(AppHarness&, const Household&)> start;
        const char* hangsOn; // the request the TV leaves unanswered
        QStringList lines; // besides "Stopped by hand"
        std::vector<QString> pushed;
    };
    // The update row is stopped twice while it runs, and each stop logs its own "Stopped by hand".
    // The switch row shows that a stopped switch is logged as a failure that will be retried. The
    // Frame's switch does not go through the runner's `show`, so nothing is recorded as pushed
    // there.
    const Row rows[] = {
        { "nothing runs", 1, nullptr, nullptr, {}, {} },
        { "an update on a TV that says nothing", 2,
            [](AppHarness& h, const Household&) { return watch(h.model->update(QStringLiteral("Update now"))); },
            "get_content_list", {}, { QStringLiteral("Hall") } },
        { "a switch to the hung pictures on a TV that says nothing", 1,
            [](AppHarness& h, const Household& home) {
                return watch(h.model->showChannelNow(
                    h.model->settings().screens[0].id, home.pictures.id, QStringLiteral("menu")));
            },
            "get_artmode_status",
            { QStringLiteral("Hall: Pictures (menu)"),
                QStringLiteral("Hall: couldn't switch to Pictures: the TV stopped answering partway through; Korvel "
                               "will try again.") },
            {} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        auto& tv = harness.addTv("02:00:00:00:00:01");
        Household home;
        // Turned off for every row, so the push is not preceded by the TV being woken or followed
        // by it being put to sleep.
        home.settings.wakeAndSleep = false;
        const Screen hall = home.addFrame(QStringLiteral("Hall"), tv.host());
        home.addAppleTV(QStringLiteral("Den"));
        AppModel& model = harness.make(home.settings);
        model.setEcho(true);
        ScreenState onDashboard;
        onDashboard.channelID = home.dashboard.id;
        // The Hall screen starts out on the Dashboard, so the switch to Pictures is a real change.
        model.storeScreenState(hall.id, onDashboard);
        // The Frame's push waits for the TV's list of pictures, which never comes.
        tv.on(QStringLiteral("get_content_list"), [](const vantrel::testing::ArtExchange&) {});
        tv.on(QStringLiteral("get_artmode_status"), [](const vantrel::testing::ArtExchange&) {});
        // The scripted push asks for the picture list inside the Frame's gated operation with a
        // one-minute limit; any throw, a stop included, makes the push report false.
        harness.updates->onShow = [&hall](AppModel& m, Screen, Channel) -> QCoro::Task<bool> {
            auto list = [](vantrel::ArtConnection& art) -> QCoro::Task<> { co_await art.contentList(); };
            try {
                co_await m.frameService(hall.id).runGated(1min, std::move(list));
            } catch (...) {
                co_return false;
            }
            co_return true;
        };
        std::shared_ptr<TaskOutcome<bool>> run;
        if (row.start) {
            run = row.start(harness, home);
            // Waits until the TV's latest request is the one left unanswered, so the stop lands
            // mid-request.
            ASSERT_TRUE(harness.waitFor([&] {
                return !tv.seen.requests.empty() && tv.seen.requests.back().value("request", "") == row.hangsOn;
            }));
        }

        for (int i = 0; i < row.stops; ++i)
            model.stop();

        if (run) {
            // While the cancelled run winds down, the step text reads "Stopping…" and is echoed
            // with the "  … " prefix.
            EXPECT_EQ(model.pushStep(), QStringLiteral("Stopping…"));
            // Closing the TV's connection ends the wait at once: no time limit has to pass.
            ASSERT_TRUE(runUntil([&] { return run->done; }));
            EXPECT_FALSE(*run->value);
            EXPECT_TRUE(harness.printed.contains(QStringLiteral("  … Stopping…")));
            EXPECT_TRUE(harness.printed.contains(QStringLiteral("· Stopped by hand")));
        }
        EXPECT_FALSE(model.pushing());
        EXPECT_TRUE(model.pushStep().isEmpty());
        QStringList lines = harness.logLines();
        // Each stop made during a run logs "Stopped by hand" once; with nothing running, no line
        // is logged.
        EXPECT_EQ(lines.removeAll(QStringLiteral("Stopped by hand")), run ? row.stops : 0);
        EXPECT_EQ(lines, row.lines);
        std::vector<QString> pushed;
        for (const UpdateScript::Show& show : harness.updates->shows)
            pushed.push_back(show.screen);
        EXPECT_EQ(pushed, row.pushed); // Den, after the Frame, is left for later
    }
}

TEST(AppModelTest, TheActivityLogKeepsTheNewest200LinesAndEchoesThemWithTheirMarks)
{
    AppHarness harness;
    AppModel& model = harness.make(Household().settings);
    LogCapture journal;
    SignalCount changes(model, &AppModel::activityChanged);

    for (int i = 1; i <= 201; ++i)
        model.log(QStringLiteral("line %1").arg(i), i % 2 == 0);
    ASSERT_EQ(model.activity().size(), 200u);
    EXPECT_EQ(model.activity().front().text, QStringLiteral("line 201"));
    EXPECT_EQ(model.activity().back().text, QStringLiteral("line 2"));
    EXPECT_TRUE(model.activity().back().isError);
    EXPECT_EQ(changes.count(), 202); // the 201st line also drops the oldest
    // Echo is off by default, so nothing is printed yet.
    EXPECT_TRUE(harness.printed.isEmpty());
    // User text reaches the journal only when debug logging is on.
    EXPECT_EQ(journal.lines("Korvel").size(), 201);
    EXPECT_FALSE(journal.lines("Korvel").join(QString()).contains(QStringLiteral("line")));

    model.setEcho(true);
    model.log(QStringLiteral("Hall: Off (menu)"));
    model.log(QStringLiteral("Hall: couldn't switch to Off: not connected"), true);
    // Echoed lines carry "· " for plain entries and "! " for errors.
    EXPECT_EQ(harness.printed,
        (QStringList {
            QStringLiteral("· Hall: Off (menu)"), QStringLiteral("! Hall: couldn't switch to Off: not connected") }));
}

TEST(AppModelTest, ErrorTextsAndMinutes)
{
    auto text = [](auto error) { return AppModel::errorText(std::make_exception_ptr(error)); };
    EXPECT_EQ(text(PushError::failed(QStringLiteral("no card went up"))), QStringLiteral("no card went up"));
    EXPECT_EQ(text(PushError::needsAccess({ QStringLiteral("Photos") })),
        QStringLiteral("waiting for permission to read Photos. Allow it in Settings (Calendar, To-do or Pictures), "
                       "and the TVs update then"));
    // Several missing permissions are joined with " and " inside the same sentence.
    EXPECT_EQ(text(PushError::needsAccess(
                  { QStringLiteral("Calendars"), QStringLiteral("Reminders"), QStringLiteral("Photos") })),
        QStringLiteral("waiting for permission to read Calendars and Reminders and Photos. Allow it in Settings "
                       "(Calendar, To-do or Pictures), and the TVs update then"));
    EXPECT_EQ(text(PushError::noTV()), QStringLiteral("no TV chosen yet (Walls › Frames or Apple TVs)"));
    EXPECT_EQ(text(PushError::noCards()), QStringLiteral("no cards are switched on"));
    EXPECT_EQ(text(PushError::nothingDrawn()), QStringLiteral("no cards could be drawn"));
    EXPECT_EQ(
        text(PushError::sandbox()), QStringLiteral("sandbox copy: the Frame is off limits, and no Apple TV is chosen"));
    EXPECT_EQ(text(vantrel::FrameError::channelTimeout(QStringLiteral("ms.channel.ready"))),
        QStringLiteral("the TV's art service isn't answering right now (it can pause while the TV is busy with an "
                       "app). Korvel will try again."));
    EXPECT_EQ(
        text(vantrel::FrameError::unauthorized()), QStringLiteral("the TV refused the connection (pairing denied)"));
    // An exception without a text of its own falls back to `what()`.
    EXPECT_EQ(text(std::runtime_error("disk on fire")), QStringLiteral("disk on fire"));

    struct Row
    {
        int minutes;
        const char* text;
    };
    // Only 60, 720, 1440 and 10080 get named spans; 120 stays "120 min" rather than becoming
    // hours, and 0 still reads "0 min".
    for (const Row row : { Row { 60, "hour" }, Row { 720, "12 hours" }, Row { 1440, "day" }, Row { 10080, "week" },
             Row { 120, "120 min" }, Row { 0, "0 min" }, Row { 15, "15 min" } })
        EXPECT_EQ(minutesText(row.minutes), QString::fromLatin1(row.text)) << row.minutes;
}
