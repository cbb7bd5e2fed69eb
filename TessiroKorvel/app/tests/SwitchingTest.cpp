/*
 * Tests switching a screen's channel at once with showChannelNow, the "Update now" run, the power
 * buttons and the keeping of thumbnails. Frame TVs are served by FakeFrameTv and Apple TVs by the
 * harness's fake link. The table-driven tests build a fresh harness and household for each row,
 * make the model and run the action to completion. They then compare the activity log, the error
 * lines, the requests or calls the fake devices recorded, and the screen state saved to disk. The
 * helpers below find a channel by name and read back the slideshow request a fake Frame received.
 */
#include "AppHarness.h"

#include "platform/Async.h"
#include "platform/testing/LogCapture.h"

using namespace korvel;
using namespace korvel::testing;
using vantrel::testing::ArtExchange;
using vantrel::testing::FakeFrameTv;

namespace {

// Returns a pointer into home.settings.channels, or nullptr if no channel has that name. Callers
// here dereference it, so each row must name an existing channel, and the pointer stays valid only
// while that vector is not resized.
const Channel* channelNamed(const Household& home, const QString& name)
{
    for (const Channel& channel : home.settings.channels)
        if (channel.name == name)
            return &channel;
    return nullptr;
}

// Formats the first set_slideshow_status request the fake received as value@category_id, for
// example "15@MY-C0004", or returns "none" if no such request was sent; a missing field becomes an
// empty string.
QString slideshowValueSent(const FakeFrameTv& tv)
{
    for (const nlohmann::json& request : tv.seen.requests)
        if (request.value("request", "") == "set_slideshow_status")
            return QString::fromStdString(request.value("value", "")) + QLatin1Char('@')
                + QString::fromStdString(request.value("category_id", ""));
    return QStringLiteral("none");
}

} // namespace

TEST(SwitchingTest, FrameChannelsNowAndTheirFailures)
{
    // Each row starts on channel from and switches to channel to. Fields left at their defaults
    // describe a plain success that leaves the Frame on, sends no slideshow request and logs only
    // the switch line.
    struct Row
    {
        const char* name;
        const char* from; // the channel taken before
        const char* to;
        bool wakeAndSleep = true;
        std::function<void(FakeFrameTv&, Household&, AppHarness&)> setup = {};
        // A TV that stops answering: once this holds, its time limit passes.
        std::function<bool(const FakeFrameTv&)> hangsAfter = {};
        std::chrono::milliseconds limit {};
        std::chrono::milliseconds longestPause = 1s; // the TV reads a slideshow back after 1 s, then 2.5 s
        bool switched = true;
        QStringList lines = {}; // after "<screen>: <channel> (menu)"
        const char* power = "on";
        const char* slideshow = "none";
    };
    // Gives the first screen, a Frame on the same host, the fake TV's MAC. Rows with hangsAfter
    // skip this, so their Frame has no recorded MAC.
    auto hasMac = [](FakeFrameTv&, Household& home, AppHarness&) {
        home.settings.screens[0].kind = Screen::Kind::frame(FrameRef {
            home.settings.screens[0].kind.frameRef()->host, QString(), QStringLiteral("02:00:00:00:00:01") });
    };
    // An hourly slideshow choice sends 60 with the pictures. With the slideshow off, the pictures
    // are still sent with 15, as the existing row names say.
    const Row rows[] = {
        { .name = "off puts the Frame in standby",
            .from = "Dashboard",
            .to = "Off",
            .lines = { QStringLiteral("Hall's screen is off") },
            .power = "standby" },
        { .name = "off without wake and sleep sends nothing", .from = "Dashboard", .to = "Off", .wakeAndSleep = false },
        { .name = "leaving off wakes the Frame first",
            .from = "Off",
            .to = "Dashboard",
            .setup = [](FakeFrameTv& tv, Household&, AppHarness&) { tv.state.device["PowerState"] = "standby"; },
            .lines = { QStringLiteral("Hall is on, in Art Mode") } },
        { .name = "a dashboard that does not go up",
            .from = "Pictures",
            .to = "Dashboard",
            .setup =
                [](FakeFrameTv&, Household&, AppHarness& harness) {
                    // The push reports failure, so the switch returns false and the screen keeps
                    // its old channel.
                    harness.updates->onShow = [](AppModel&, Screen, Channel) -> QCoro::Task<bool> { co_return false; };
                },
            .switched = false,
            .lines = { QStringLiteral("Hall: couldn't switch to Dashboard: the TV said no") } },
        { .name = "the hung pictures at the slideshow's pace, without waking",
            .from = "Dashboard",
            .to = "Pictures",
            .setup
            = [](FakeFrameTv&, Household& home, AppHarness&) { home.settings.slideshow = SlideshowChoice::hour; },
            .slideshow = "60@MY-C0004" },
        { .name = "the hung pictures at 15 minutes when the slideshow is off",
            .from = "Off",
            .to = "Pictures",
            .wakeAndSleep = false,
            .setup = [](FakeFrameTv&, Household& home, AppHarness&) { home.settings.slideshow = SlideshowChoice::off; },
            .slideshow = "15@MY-C0004" },
        { .name = "a TV that refuses the art channel",
            .from = "Dashboard",
            .to = "Pictures",
            .setup = [](FakeFrameTv& tv, Household&, AppHarness&) { tv.state.pairing = FakeFrameTv::Pairing::refuse; },
            .switched = false,
            .lines
            = { QStringLiteral("Hall: couldn't switch to Pictures: the TV refused the connection (pairing denied)") } },
        { .name = "a TV whose art service refuses the slideshow",
            .from = "Dashboard",
            .to = "Pictures",
            .setup =
                [](FakeFrameTv& tv, Household&, AppHarness&) {
                    // The art service answers the slideshow request with error -7. This is the one
                    // row that needs the 2.5 s read-back wait to count as a pause.
                    tv.on(QStringLiteral("set_slideshow_status"), [](const ArtExchange& e) { e.error(-7); });
                },
            .longestPause = 2500ms,
            .switched = false,
            .lines
            = { QStringLiteral("Hall: couldn't switch to Pictures: `set_slideshow_status` failed with error unknown") },
            .slideshow = "15@MY-C0004" },
        { .name = "a TV that stops answering",
            .from = "Dashboard",
            .to = "Pictures",
            .setup = [](FakeFrameTv& tv, Household&,
                         AppHarness&) { tv.on(QStringLiteral("set_slideshow_status"), [](const ArtExchange&) {}); },
            .hangsAfter = [](const FakeFrameTv& tv) { return slideshowValueSent(tv) != QLatin1String("none"); },
            .limit = 20s,
            .switched = false,
            .lines = { QStringLiteral("Hall: couldn't switch to Pictures: timed out waiting for reply") },
            .slideshow = "15@MY-C0004" },
        { .name = "waking a silent Frame whose address is unknown",
            .from = "Off",
            .to = "Dashboard",
            .setup = [](FakeFrameTv& tv, Household&, AppHarness&) { tv.state.httpSilent = true; },
            .hangsAfter = [](const FakeFrameTv& tv) { return tv.seen.httpRequests > 0; },
            .limit = 3s,
            .switched = false,
            .lines = { QStringLiteral("Hall: couldn't switch to Dashboard: Korvel doesn't know Hall's network "
                                      "address yet; turn it on with the remote once") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        // Waits no longer than the row's longestPause are treated by the harness as pauses. The
        // longer time limits of the hanging rows are passed explicitly further down.
        harness.isPause = [&row](std::chrono::milliseconds left) { return left <= row.longestPause; };
        FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
        Household home;
        home.settings.wakeAndSleep = row.wakeAndSleep;
        // The slideshow is off by default. Rows that need another choice set it in setup, which
        // runs after this line and so overrides it.
        home.settings.slideshow = SlideshowChoice::off;
        const Screen hall = home.addFrame(QStringLiteral("Hall"), tv.host());
        if (row.hangsAfter == nullptr)
            hasMac(tv, home, harness);
        if (row.setup)
            row.setup(tv, home, harness);
        AppModel& model = harness.make(home.settings);
        model.setEcho(true);
        ScreenState before;
        // The saved state says the screen already shows the row's from channel, which decides, for
        // example, that leaving Off has to wake the Frame first.
        before.channelID = channelNamed(home, QString::fromLatin1(row.from))->id;
        model.storeScreenState(hall.id, before);
        const Channel& to = *channelNamed(home, QString::fromLatin1(row.to));

        // Watched rather than run, so the test can move the clock while the switch is stuck on an
        // unanswered request.
        auto outcome = watch(model.showChannelNow(hall.id, to.id, QStringLiteral("menu")));
        if (row.hangsAfter) {
            // Wait until the fake has received the request it will never answer, then pass the
            // row's limit so the wait for a reply gives up: 20 s for the art channel, 3 s for the
            // wake.
            ASSERT_TRUE(harness.waitFor([&] { return row.hangsAfter(tv); }));
            harness.pass(row.limit);
        }
        EXPECT_EQ(harness.finish(outcome), row.switched);

        // The first log line always names the screen, the target channel and where the request
        // came from; the row's own lines follow it.
        QStringList expected { QStringLiteral("Hall: ") + to.name + QStringLiteral(" (menu)") };
        expected += row.lines;
        EXPECT_EQ(harness.logLines(), expected);
        EXPECT_EQ(QString::fromStdString(tv.state.device.value("PowerState", "")), QString::fromLatin1(row.power));
        EXPECT_EQ(slideshowValueSent(tv), QString::fromLatin1(row.slideshow));
        // Without wake and sleep, no remote-control message may reach the TV, in success or
        // failure.
        if (!row.wakeAndSleep) {
            EXPECT_TRUE(tv.seen.remoteMessages.empty());
        }
        // Read back from disk. The wanted channel is always recorded, the current channel changes
        // only on success, and only a failure stamps switchFailedAt.
        const ScreenState after = harness.stateOnDisk().screens.at(screenKey(hall.id));
        EXPECT_EQ(after.wantedID, to.id);
        EXPECT_EQ(after.channelID, row.switched ? to.id : before.channelID);
        EXPECT_EQ(after.switchFailedAt.has_value(), !row.switched);
        // Whatever the outcome, the switch leaves no push in progress and no step text behind.
        EXPECT_FALSE(model.pushing());
        EXPECT_TRUE(model.pushStep().isEmpty());
        // A successful switch to pictures prints the Favorites start and leaves the Frame
        // reporting its slideshow as running.
        if (to.kind.kindCase() == Channel::Kind::Case::pictures && row.switched) {
            EXPECT_TRUE(harness.printed.contains(QStringLiteral("  … Starting Hall's Favorites…")));
            EXPECT_TRUE(model.frames().at(hall.id)->slideshow());
        }
    }
}

TEST(SwitchingTest, AppleTvChannelsNowAndTheirFailures)
{
    // failures maps a call name on the fake link, such as wake, play or sleep, to the message that
    // call fails with. calls lists every call the link received during the switch, in order.
    struct Row
    {
        const char* name;
        const char* to;
        bool paired = true;
        std::map<QString, QString> failures = {};
        bool signedInToImmich = false;
        bool linked = true; // an Apple TV link is there at all
        bool switched = true;
        QStringList calls = {};
        QStringList errors = {};
    };
    const Row rows[] = {
        { .name = "off puts a paired TV to sleep", .to = "Off", .calls = { QStringLiteral("sleep Den") } },
        { .name = "off falls back to the app on a TV not paired",
            .to = "Off",
            .paired = false,
            .calls = { QStringLiteral("play Den what=off") },
            .errors = { QStringLiteral("Couldn't sleep Den: Den isn't paired for wake and sleep") } },
        { .name = "pictures on a TV not paired",
            .to = "Pictures",
            .paired = false,
            .calls = { QStringLiteral("play Den what=pictures") },
            .errors = { QStringLiteral("Couldn't wake Den: Den isn't paired for wake and sleep") } },
        { .name = "a wake that fails carries the link's own sentence",
            .to = "Pictures",
            .failures = { { QStringLiteral("wake"), QStringLiteral("no answer on the Companion link") } },
            .calls = { QStringLiteral("wake Den"), QStringLiteral("play Den what=pictures") },
            .errors
            = { QStringLiteral("Couldn't wake Den: the Apple TV said: no answer on the Companion link (Den)") } },
        { .name = "a dashboard is pushed after waking", .to = "Dashboard", .calls = { QStringLiteral("wake Den") } },
        { .name = "photos without the photo server",
            .to = "Album",
            .switched = false,
            .calls = { QStringLiteral("wake Den") },
            .errors = { QStringLiteral("Den: couldn't switch to Album: Korvel isn't signed in to Immich (Sources › "
                                       "Pictures), so it can't share it with the TV") } },
        { .name = "photos share the server, then play the album",
            .to = "Album",
            .signedInToImmich = true,
            .calls = { QStringLiteral("wake Den"), QStringLiteral("share Den https://immich.example key-1"),
                QStringLiteral("play Den name=Trip source=album:abc what=live") } },
        { .name = "an app that cannot switch channels",
            .to = "Pictures",
            .failures = { { QStringLiteral("play"),
                QStringLiteral("this Tessiro can't switch channels yet. Update Tessiro on the TV.") } },
            .switched = false,
            .calls = { QStringLiteral("wake Den"), QStringLiteral("play Den what=pictures") },
            .errors = { QStringLiteral("Den: couldn't switch to Pictures: the Apple TV said: this Tessiro can't "
                                       "switch channels yet. Update Tessiro on the TV. (Den)") } },
        { .name = "no Apple TV link yet",
            .to = "Pictures",
            .linked = false,
            .switched = false,
            .errors = { QStringLiteral("Couldn't wake Den: Den isn't paired for wake and sleep"),
                QStringLiteral(
                    "Den: couldn't switch to Pictures: couldn't find Tessiro on “Den”. Open Tessiro on the TV.") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        harness.appleTV->paired = row.paired;
        harness.appleTV->failures = row.failures;
        // Without a link the model has no fake Apple TV at all: both the wake and the switch fail,
        // and no calls can be compared.
        if (!row.linked)
            harness.appleTV = nullptr;
        Household home;
        Channel album;
        album.name = QStringLiteral("Album");
        album.kind = Channel::Kind::photos(
            PhotoSource { PhotoSource::Kind::album, QStringLiteral("abc"), QStringLiteral("Trip") });
        home.settings.channels.push_back(album);
        // Being signed in needs both a server in the settings and a key for it in the harness; the
        // share call then carries both.
        if (row.signedInToImmich) {
            home.settings.immichServer = QStringLiteral("https://immich.example");
            harness.immichKeys[QStringLiteral("https://immich.example")] = QStringLiteral("key-1");
        }
        const Screen den = home.addAppleTV(QStringLiteral("Den"));
        AppModel& model = harness.make(home.settings);
        // Let startup settle, then forget the calls it made, so only the switch's own calls are
        // compared.
        harness.advance(1s);
        if (harness.appleTV)
            harness.appleTV->calls.clear();
        const Channel& to = *channelNamed(home, QString::fromLatin1(row.to));

        EXPECT_EQ(harness.run(model.showChannelNow(den.id, to.id, QStringLiteral("Home app"))), row.switched);

        // The first log line is the switch itself; any failure shows up only in errorLines.
        EXPECT_EQ(harness.logLines().first(), QStringLiteral("Den: ") + to.name + QStringLiteral(" (Home app)"));
        EXPECT_EQ(harness.errorLines(), row.errors);
        if (harness.appleTV) {
            EXPECT_EQ(harness.appleTV->calls, row.calls);
        }
        // Only a dashboard channel is pushed as cards, with the reason "Dashboard"; other channels
        // are handled by the TV app, so no push is recorded.
        const bool pushed = to.kind.kindCase() == Channel::Kind::Case::dashboard;
        EXPECT_EQ(harness.updates->reasonsFor(QStringLiteral("Den")),
            pushed ? std::vector { QStringLiteral("Dashboard") } : std::vector<QString> {});
        // The current channel changes only when the switch succeeded.
        EXPECT_EQ(model.screenState(den.id).channelID == to.id, row.switched);
    }
}

TEST(SwitchingTest, ShowingNowRefusesUnknownScreensAndChannelsAndRunsGoingOn)
{
    AppHarness harness;
    Household home;
    const Screen den = home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(home.settings);
    DashState before = model.state();

    // An unknown screen or an unknown channel returns false and leaves the model's state
    // unchanged.
    EXPECT_FALSE(harness.run(model.showChannelNow(Uuid::random(), home.off.id, QStringLiteral("menu"))));
    EXPECT_FALSE(harness.run(model.showChannelNow(den.id, Uuid::random(), QStringLiteral("menu"))));
    EXPECT_EQ(model.state(), before);
    // Another run is going on: a push that waits for the clock.
    harness.updates->onShow = [](AppModel& m, Screen, Channel) -> QCoro::Task<bool> {
        co_await sleep(m.clock(), 1min);
        co_return true;
    };
    auto update = watch(model.update(QStringLiteral("Update now")));
    // The update is stuck in its one-minute push, so the model is busy.
    ASSERT_TRUE(model.pushing());
    before = model.state();
    // A switch during that run is refused before anything is logged, and the state stays as it
    // was.
    EXPECT_FALSE(harness.run(model.showChannelNow(den.id, home.off.id, QStringLiteral("menu"))));
    EXPECT_TRUE(harness.logLines().isEmpty());
    EXPECT_EQ(model.state(), before);
    // Letting the minute pass ends the held update, which then reports success.
    harness.clock->advance(1min);
    EXPECT_TRUE(harness.finish(update));
}

TEST(SwitchingTest, UpdateRunsAndWhatTheyReportWhenNothingIsUpdated)
{
    struct Row
    {
        const char* name;
        std::function<void(Household&)> screens;
        AppModel::CardKinds kinds;
        bool testCopy = false;
        bool result;
        std::vector<QString> pushed; // screens, in order
        const char* error; // the line after "Push failed: ", and the recorded error
    };
    // A non-null error means the run logs "Push failed: " followed by it and stores it as the last
    // error. nullptr means no error line and no stored error, even when the result is false. In
    // "every dashboard", Study on Off is skipped, and Den and Hall are pushed in the order they
    // were added.
    const Row rows[] = {
        { "no screens", [](Household&) {}, std::nullopt, false, false, {},
            "no TV chosen yet (Walls › Frames or Apple TVs)" },
        { "no dashboards",
            [](Household& home) {
                home.addAppleTV(QStringLiteral("Den")).defaultChannel = home.pictures.id;
                home.addAppleTV(QStringLiteral("Study")).defaultChannel = home.off.id;
            },
            std::nullopt, false, false, {}, "no screen is showing a dashboard right now" },
        { "every dashboard",
            [](Household& home) {
                home.addAppleTV(QStringLiteral("Den"));
                home.addAppleTV(QStringLiteral("Study")).defaultChannel = home.off.id;
                home.addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.250"));
            },
            std::nullopt, false, true, { QStringLiteral("Den"), QStringLiteral("Hall") }, nullptr },
        { "Frames are left alone in a test copy",
            [](Household& home) {
                home.addAppleTV(QStringLiteral("Den"));
                home.addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.250"));
            },
            std::nullopt, true, true, { QStringLiteral("Den") }, nullptr },
        // The deck draws no weather card: nothing is due, and nothing failed either.
        { "kinds no dashboard draws", [](Household& home) { home.addAppleTV(QStringLiteral("Den")); },
            std::vector<CardKind> { CardKind::weather }, false, false, {}, nullptr },
        { "kinds a dashboard draws", [](Household& home) { home.addAppleTV(QStringLiteral("Den")); },
            std::vector<CardKind> { CardKind::glance2 }, false, true, { QStringLiteral("Den") }, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        harness.testCopy = row.testCopy;
        Household home;
        row.screens(home);
        AppModel& model = harness.make(home.settings);
        // Let startup settle before the run, so only the run's own pushes and errors are compared.
        harness.advance(1s);

        EXPECT_EQ(harness.run(model.update(QStringLiteral("Update now"), row.kinds)), row.result);

        std::vector<QString> pushed;
        for (const UpdateScript::Show& show : harness.updates->shows) {
            pushed.push_back(show.screen);
            EXPECT_EQ(show.reason, QStringLiteral("Update now"));
            // Each push carries the row's kinds unchanged; std::nullopt is passed through as it
            // is.
            EXPECT_EQ(show.kinds, row.kinds);
        }
        EXPECT_EQ(pushed, row.pushed);
        const QStringList failed = row.error
            ? QStringList { QStringLiteral("Push failed: ") + QString::fromUtf8(row.error) }
            : QStringList {};
        EXPECT_EQ(harness.errorLines(), failed);
        EXPECT_EQ(
            harness.stateOnDisk().lastError, row.error ? std::optional(QString::fromUtf8(row.error)) : std::nullopt);
        EXPECT_FALSE(model.pushing());
    }
}

TEST(SwitchingTest, PowerButtonsSayWhatWentWrong)
{
    AppHarness harness;
    Household home;
    const Screen den = home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(home.settings);

    // An unknown id is answered with a message, and nothing is sent.
    EXPECT_EQ(harness.run(model.setScreenPower(Uuid::random(), true)), QStringLiteral("That screen is gone."));

    // An unpaired TV is refused with a message before any call or log line.
    harness.appleTV->paired = false;
    EXPECT_EQ(
        harness.run(model.setScreenPower(den.id, true)), QStringLiteral("Den isn't paired for wake and sleep yet."));
    EXPECT_TRUE(harness.appleTV->calls.isEmpty());
    EXPECT_TRUE(harness.logLines().isEmpty());

    harness.appleTV->paired = true;
    // The link's failure text comes back both in the returned message and in an error line.
    harness.appleTV->failures[QStringLiteral("sleep")] = QStringLiteral("asleep already");
    EXPECT_EQ(
        harness.run(model.setScreenPower(den.id, false)), QStringLiteral("the Apple TV said: asleep already (Den)"));
    EXPECT_EQ(harness.errorLines(),
        QStringList { QStringLiteral("Couldn't sleep Den: the Apple TV said: asleep already (Den)") });

    harness.appleTV->failures.clear();
    // Success returns no message, and the last call on the link is the wake.
    EXPECT_EQ(harness.run(model.setScreenPower(den.id, true)), std::nullopt);
    EXPECT_EQ(harness.appleTV->calls.last(), QStringLiteral("wake Den"));
}

TEST(SwitchingTest, WakingAFrameLearnsItsAddressAndKeepsOnlyANewToken)
{
    AppHarness harness;
    // The fake reports MAC ...:42 while the screen records ...:01, so waking has to replace the
    // recorded one.
    FakeFrameTv& tv = harness.addTv("02:00:00:00:00:42");
    Household home;
    const Screen hall = home.addFrame(QStringLiteral("Hall"), tv.host(), QStringLiteral("02:00:00:00:00:01"));
    AppModel& model = harness.make(home.settings);
    // Put in standby after the model is made, so turning it on is a real wake.
    tv.state.device["PowerState"] = "standby";
    // The keyring account the TV's token is stored under.
    const QString account = QStringLiteral("remote:") + tv.host();

    EXPECT_EQ(harness.run(model.setScreenPower(hall.id, true)), std::nullopt);

    // The address the TV reports replaced the recorded one, and was saved.
    EXPECT_EQ(model.screenWithID(hall.id)->kind.frameRef()->mac, QStringLiteral("02:00:00:00:00:42"));
    // Loaded fresh from the defaults, to show the new MAC was saved and not only held in memory.
    EXPECT_EQ(DashSettings::load(*harness.defaults, false).screens[0].kind.frameRef()->mac,
        QStringLiteral("02:00:00:00:00:42"));
    EXPECT_EQ(QString::fromStdString(tv.state.device.value("PowerState", "")), QStringLiteral("on"));
    EXPECT_EQ(harness.logLines(), QStringList { QStringLiteral("Hall is on, in Art Mode") });
    const std::optional<QString> token = harness.keychain->load(account);
    ASSERT_TRUE(token);

    // Off and on again with the same token: the keyring is not written again.
    const std::size_t items = harness.secrets->size();
    EXPECT_EQ(harness.run(model.setScreenPower(hall.id, false)), std::nullopt);
    EXPECT_EQ(QString::fromStdString(tv.state.device.value("PowerState", "")), QStringLiteral("standby"));
    harness.secrets->failWith(QStringLiteral("not again"));
    // Captures the problems logged from here on, which covers only the second wake.
    LogCapture log;
    EXPECT_EQ(harness.run(model.setScreenPower(hall.id, true)), std::nullopt);
    EXPECT_EQ(log.problems(), QStringList()); // a write would have failed, and said so
    EXPECT_EQ(harness.secrets->size(), items);
    EXPECT_EQ(harness.keychain->load(account), token);
    EXPECT_EQ(harness.logLines().last(), QStringLiteral("Hall is on, in Art Mode"));
}

TEST(SwitchingTest, AScreenKeepsItsThumbnailOnlyWhileItShowsPushedCards)
{
    AppHarness harness;
    Household home;
    home.settings.wakeAndSleep = false;
    Channel family;
    family.name = QStringLiteral("Family");
    family.kind
        = Channel::Kind::photos(PhotoSource { PhotoSource::Kind::favorites, std::nullopt, QStringLiteral("Us") });
    home.settings.channels.push_back(family);
    home.settings.immichServer = QStringLiteral("https://immich.example");
    harness.immichKeys[QStringLiteral("https://immich.example")] = QStringLiteral("key-1");
    const Screen hall = home.addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.250"));
    const Screen den = home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(home.settings);
    // The same image for both screens; only which ids remain afterwards matters.
    QImage small(192, 108, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::green);
    model.setThumbnails({ { hall.id, small }, { den.id, small } });

    // A Frame shows family photos as pushed cards; an Apple TV plays them itself.
    EXPECT_TRUE(harness.run(model.showChannelNow(hall.id, family.id, QStringLiteral("menu"))));
    EXPECT_TRUE(harness.run(model.showChannelNow(den.id, family.id, QStringLiteral("menu"))));
    EXPECT_TRUE(model.thumbnails().contains(hall.id));
    EXPECT_FALSE(model.thumbnails().contains(den.id));
    // Switching the Frame to Off drops its thumbnail too, leaving none at all.
    EXPECT_TRUE(harness.run(model.showChannelNow(hall.id, home.off.id, QStringLiteral("menu"))));
    EXPECT_TRUE(model.thumbnails().empty());
}
