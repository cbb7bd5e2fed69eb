/*
 * Tests how the model picks the channel a screen is on and how it adds, refreshes and removes
 * screens. Channel tests set a timetable of slots and read channelScheduled, channelShowing and
 * nextChangeDate at fixed moments, editing settings through setSettings between checks. The screen
 * tests add Frames and Apple TVs through the model. They then check names, saved settings, log
 * lines, the known-TVs pin file and the harness's fake keychain and pin store.
 */
#include "AppHarness.h"

using namespace korvel;
using namespace korvel::testing;

TEST(ScreensTest, TheChannelInForceFollowsTheTimetableThenTheEverydayChannelThenTheFirst)
{
    AppHarness harness;
    Household home;
    Channel evening;
    evening.name = QStringLiteral("Evening");
    evening.kind = Channel::Kind::pictures();
    home.settings.channels.push_back(evening);
    Screen& hall = home.addAppleTV(QStringLiteral("Hall"));
    hall.defaultChannel = home.pictures.id;
    // With two changes at Wednesday 22:00, the one later in the list wins, so 25 March at 22:00
    // shows Evening and that choice lasts until Thursday's 07:00.
    hall.schedule = { slot(Slot::everyDay(), 7, 0, home.dashboard), slot(Slot::everyDay(), 22, 0, home.off),
        slot({ 4 }, 22, 0, evening) }; // Wednesdays a second change at 22:00, later in the list
    AppModel& model = harness.make(home.settings);
    const Screen screen = model.settings().screens[0];
    // Reads the channel in force for this screen at a moment in March 2026 as its name, or "none"
    // when the model finds no channel at all.
    auto inForce = [&](int day, int hour, int minute) {
        const std::optional<Channel> channel = model.channelScheduled(screen, harness.at(2026, 3, day, hour, minute));
        return channel ? channel->name : QStringLiteral("none");
    };

    EXPECT_EQ(inForce(27, 6, 59), QStringLiteral("Off")); // from Thursday's 22:00
    EXPECT_EQ(inForce(26, 6, 59), QStringLiteral("Evening")); // from Wednesday's
    EXPECT_EQ(inForce(26, 7, 0), QStringLiteral("Dashboard"));
    EXPECT_EQ(inForce(25, 22, 0), QStringLiteral("Evening")); // Wednesday 25 March
    EXPECT_EQ(inForce(26, 22, 0), QStringLiteral("Off"));
    // Weeks on, the Wednesday change still counts (16 April is a Thursday).
    const std::optional<Channel> later = model.channelScheduled(screen, harness.at(2026, 4, 16, 6, 59));
    EXPECT_EQ(later ? later->name : QString(), QStringLiteral("Evening"));

    // Deleted channels fall back to the everyday channel, then to the first channel.
    DashSettings changed = model.settings();
    std::erase_if(changed.channels, [&](const Channel& c) { return c.id == home.off.id; });
    model.setSettings(changed);
    // Thursday 23:00 is governed by the everyday 22:00 Off slot; with Off deleted it falls back to
    // the screen's default Pictures, then with Pictures gone to the first channel, Dashboard, then
    // with no channels to none.
    EXPECT_EQ(inForce(26, 23, 0), QStringLiteral("Pictures"));
    std::erase_if(changed.channels, [&](const Channel& c) { return c.id == home.pictures.id; });
    model.setSettings(changed);
    EXPECT_EQ(inForce(26, 23, 0), QStringLiteral("Dashboard"));
    changed.channels.clear();
    model.setSettings(changed);
    EXPECT_EQ(inForce(26, 23, 0), QStringLiteral("none"));
}

TEST(ScreensTest, AScreenShowsTheChannelItTookWhileThatChannelExists)
{
    AppHarness harness;
    Household home;
    const Screen den = home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(home.settings);
    // With no stored state the screen reports the dashboard; a stored channel is reported while it
    // exists, and an unknown ID falls back to the dashboard again.
    EXPECT_EQ(model.channelShowing(den)->id, home.dashboard.id);
    ScreenState state;
    state.channelID = home.pictures.id;
    model.storeScreenState(den.id, state);
    EXPECT_EQ(model.channelShowing(den)->id, home.pictures.id);
    state.channelID = Uuid::random(); // deleted since
    model.storeScreenState(den.id, state);
    EXPECT_EQ(model.channelShowing(den)->id, home.dashboard.id);
}

// Den switches at 08:00 and 12:00; Hall switches at 07:00 and 11:00 and has a dashboard. At 09:00
// the earliest coming change is the Frame's next push at 09:30. With Hall disabled it is Den's
// 12:00 (its 08:00 has passed), and with both disabled there is none.
TEST(ScreensTest, TheNextChangeIsTheEarliestOverTheActiveScreens)
{
    AppHarness harness;
    Household home;
    home.settings.quietHours = false;
    home.addAppleTV(QStringLiteral("Den")).schedule
        = { slot(Slot::everyDay(), 8, 0, home.off), slot(Slot::everyDay(), 12, 0, home.pictures) };
    const Screen hall = home.addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.250"));
    home.settings.screens.back().schedule
        = { slot(Slot::everyDay(), 7, 0, home.dashboard), slot(Slot::everyDay(), 11, 0, home.off) };
    AppModel& model = harness.make(home.settings);

    // The Frame's dashboard was pushed at 09:00 and is due at 09:30.
    ScreenState pushed;
    pushed.channelID = home.dashboard.id;
    pushed.lastAttempt = pushed.lastSuccess = harness.now();
    model.storeScreenState(hall.id, pushed);
    EXPECT_EQ(model.nextChangeDate(), harness.at(2026, 3, 25, 9, 30));

    DashSettings changed = model.settings();
    changed.screens[1].enabled = false;
    model.setSettings(changed);
    EXPECT_EQ(model.nextChangeDate(), harness.at(2026, 3, 25, 12, 0));
    changed.screens[0].enabled = false;
    model.setSettings(changed);
    EXPECT_FALSE(model.nextChangeDate());
}

// A test copy gives a Frame screen no coming change even with an 11:00 slot, matching ticks that
// never serve Frames there.
TEST(ScreensTest, InATestCopyFrameScreensHaveNoComingChanges)
{
    AppHarness harness;
    harness.testCopy = true;
    Household home;
    home.addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.250")).schedule
        = { slot(Slot::everyDay(), 11, 0, home.off) };
    AppModel& model = harness.make(home.settings);
    EXPECT_FALSE(model.nextChangeDate());
}

TEST(ScreensTest, AddingAFrameTrimsItsAddressAndNamesItByCount)
{
    AppHarness harness;
    AppModel& model = harness.make(Household().settings);

    // Surrounding spaces and tabs are trimmed from the address. Adding the same host again returns
    // the first screen's ID and logs nothing. Unnamed Frames are called "The Frame" and then
    // "Frame 2" by count, and a given name is stored on the Frame reference.
    const QUuid first = model.addFrame(QStringLiteral(" \t192.168.1.40 "), QString());
    EXPECT_EQ(model.screenWithID(first)->name, QStringLiteral("The Frame"));
    EXPECT_EQ(model.screenWithID(first)->kind.frameRef()->host, QStringLiteral("192.168.1.40"));
    EXPECT_EQ(model.addFrame(QStringLiteral("192.168.1.40"), QStringLiteral("Other")), first);
    const QUuid second = model.addFrame(QStringLiteral("192.168.1.41"), QString());
    EXPECT_EQ(model.screenWithID(second)->name, QStringLiteral("Frame 2"));
    const QUuid named = model.addFrame(QStringLiteral("192.168.1.42"), QStringLiteral("Kitchen"));
    EXPECT_EQ(model.screenWithID(named)->kind.frameRef()->name, QStringLiteral("Kitchen"));
    EXPECT_EQ(harness.logLines(),
        (QStringList { QStringLiteral("Added The Frame at 192.168.1.40 as a screen"),
            QStringLiteral("Added Frame 2 at 192.168.1.41 as a screen"),
            QStringLiteral("Added Kitchen at 192.168.1.42 as a screen") }));
    EXPECT_EQ(model.frames().size(), 3u);
    // Loading the defaults the harness wrote back shows all three screens were saved, not just
    // held in memory.
    EXPECT_EQ(DashSettings::load(*harness.defaults, false).screens.size(), 3u);
}

TEST(ScreensTest, AddingAnAppleTvTakesItsAirPlayIdentityOnce)
{
    AppHarness harness;
    harness.appleTV->devices[QStringLiteral("Tessiro (Den)")]
        = AppleTVLink::AirPlayDevice { QStringLiteral("Den"), QStringLiteral("AA:BB"), QStringLiteral("10.0.0.8") };
    AppModel& model = harness.make(Household().settings);

    // Adding the same AirPlay name twice yields one screen and one log line. The screen takes the
    // device's name, identifier and address from the fake, and the second's later check call is
    // seen as "check Den".
    model.addAppleTV(QStringLiteral("Tessiro (Den)"));
    model.addAppleTV(QStringLiteral("Tessiro (Den)"));
    harness.advance(1s);

    ASSERT_EQ(model.settings().screens.size(), 1u);
    const Screen& den = model.settings().screens[0];
    EXPECT_EQ(den.name, QStringLiteral("Den"));
    EXPECT_EQ(*den.kind.appleTVRef(),
        (AppleTVRef {
            QStringLiteral("Tessiro (Den)"), QString(), QStringLiteral("AA:BB"), QStringLiteral("10.0.0.8") }));
    EXPECT_EQ(harness.logLines(), QStringList { QStringLiteral("Added Den as a screen") });
    EXPECT_TRUE(harness.appleTV->calls.contains(QStringLiteral("check Den")));
}

TEST(ScreensTest, RefreshingAFrameTakesTheTvsNameUnlessTheUserNamedTheScreen)
{
    struct Row
    {
        const char* screenName;
        const char* nameAfter;
    };
    // Screens still named "The Frame", "Frame 2" or by their address take the TV's reported name
    // on refresh; a name the user chose, here Kitchen, is kept. The Frame reference always takes
    // the TV's name and MAC.
    for (const Row row : { Row { "Frame 2", "[TV] Lounge" }, Row { "The Frame", "[TV] Lounge" },
             Row { "Kitchen", "Kitchen" }, Row { "", "[TV] Lounge" } }) {
        SCOPED_TRACE(row.screenName);
        AppHarness harness;
        auto& tv = harness.addTv("02:00:00:00:00:07");
        tv.state.device["name"] = "[TV] Lounge";
        Household home;
        // An empty name stands for a screen named after its address.
        const QString name = *row.screenName ? QString::fromLatin1(row.screenName) : tv.host();
        const Screen screen = home.addFrame(name, tv.host());
        AppModel& model = harness.make(home.settings);

        harness.run(model.refreshFrameScreen(screen.id));

        const Screen after = *model.screenWithID(screen.id);
        EXPECT_EQ(after.name, QString::fromLatin1(row.nameAfter));
        EXPECT_EQ(after.kind.frameRef()->name, QStringLiteral("[TV] Lounge"));
        EXPECT_EQ(after.kind.frameRef()->mac, QStringLiteral("02:00:00:00:00:07"));
        EXPECT_EQ(model.frames().at(screen.id)->link().kind, FrameService::Link::Kind::connected);
    }
}

TEST(ScreensTest, RemovingAScreenForgetsWhatIsKeptAboutIt)
{
    AppHarness harness;
    Household home;
    const Screen hall = home.addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.250"));
    const Screen den = home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(home.settings);
    ScreenState state;
    state.channelID = home.dashboard.id;
    model.storeScreenState(hall.id, state);
    model.storeScreenState(den.id, state);
    DashState withFrame = model.state();
    withFrame.frames[screenKey(hall.id)].host = QStringLiteral("127.0.0.250");
    model.setState(withFrame);

    // Removing a screen keeps all three channels but drops its stored screen state and Frame state
    // from disk and its Frame service, while Den's state stays.
    model.removeScreen(hall.id);

    EXPECT_EQ(model.settings().screens.size(), 1u);
    EXPECT_EQ(model.settings().channels.size(), 3u);
    const DashState onDisk = harness.stateOnDisk();
    EXPECT_FALSE(onDisk.screens.contains(screenKey(hall.id)));
    EXPECT_FALSE(onDisk.frames.contains(screenKey(hall.id)));
    EXPECT_TRUE(onDisk.screens.contains(screenKey(den.id)));
    EXPECT_FALSE(model.frames().contains(hall.id));
}

TEST(ScreensTest, TheKnownTvsFileServesEveryConnectionAndATvIsForgottenWithItsScreen)
{
    AppHarness harness;
    // With no pin store handed in, the model uses a known-TVs file in its support folder, which
    // this test reads and edits directly.
    harness.pins = nullptr; // the model keeps them in its support folder
    auto& tv = harness.addTv("02:00:00:00:00:01");
    Household home;
    home.settings.wakeAndSleep = false;
    const Screen hall = home.addFrame(QStringLiteral("Hall"), tv.host());
    AppModel& model = harness.make(home.settings);
    const QString path = vantrel::KnownTvsFile::pathIn(model.supportFolder().path());

    harness.run(model.refreshFrameScreen(hall.id));
    ASSERT_EQ(model.frameService(hall.id).link(), FrameService::Link::connected());
    const std::optional<QByteArray> pinned = vantrel::KnownTvsFile(path).pin(tv.host());
    ASSERT_TRUE(pinned);
    ASSERT_TRUE(harness.keychain->load(tv.host()));

    // The TV now shows another certificate: the Frame service and the power buttons both refuse it.
    ASSERT_TRUE(vantrel::KnownTvsFile(path).setPin(tv.host(), QByteArray(32, '\x11')));
    const QString changed = QStringLiteral("presented a different certificate");
    harness.run(model.refreshFrameScreen(hall.id));
    EXPECT_EQ(model.frameService(hall.id).link().kind, FrameService::Link::Kind::failed);
    EXPECT_TRUE(model.frameService(hall.id).link().message.contains(changed))
        << model.frameService(hall.id).link().message.toStdString();
    const std::optional<QString> refused = harness.run(model.setScreenPower(hall.id, false));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(changed)) << refused->toStdString();

    // Removing the screen forgets the TV: added again, it pairs and pins afresh.
    harness.keychain->save(QStringLiteral("remote-token"), QStringLiteral("remote:") + tv.host());
    model.removeScreen(hall.id);
    EXPECT_FALSE(vantrel::KnownTvsFile(path).pin(tv.host()));
    EXPECT_FALSE(harness.keychain->load(tv.host()));
    EXPECT_FALSE(harness.keychain->load(QStringLiteral("remote:") + tv.host()));
    const QUuid again = model.addFrame(tv.host(), QStringLiteral("Hall"));
    harness.run(model.refreshFrameScreen(again));
    EXPECT_EQ(model.frameService(again).link(), FrameService::Link::connected());
    // After removal, adding the TV again pairs and pins from scratch; the fake TV's certificate is
    // unchanged, so the new pin equals the first one.
    EXPECT_EQ(vantrel::KnownTvsFile(path).pin(tv.host()), pinned);
}

TEST(ScreensTest, ATvStaysKnownWhileAnotherScreenShowsItOrInATestCopy)
{
    // In both cases removing Hall leaves the keychain token and the pin for its host in place:
    // once because a second screen still uses that host, once because the model runs as a test
    // copy.
    for (const bool testCopy : { false, true }) {
        SCOPED_TRACE(testCopy ? "test copy" : "two screens on one TV");
        AppHarness harness;
        harness.testCopy = testCopy;
        Household home;
        const QString host = QStringLiteral("127.0.0.250");
        const Screen hall = home.addFrame(QStringLiteral("Hall"), host);
        if (!testCopy)
            home.addFrame(QStringLiteral("Hall again"), host);
        AppModel& model = harness.make(home.settings);
        harness.keychain->save(QStringLiteral("token"), host);
        harness.pins->setPin(host, QByteArray(32, '\x22'));

        model.removeScreen(hall.id);
        EXPECT_EQ(harness.keychain->load(host), QStringLiteral("token"));
        EXPECT_TRUE(harness.pins->pin(host));
    }
}
