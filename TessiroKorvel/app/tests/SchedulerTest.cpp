/*
 * Tests when the model makes a screen due and what its ticks and running scheduler do. Each test
 * builds a Household, makes the model through AppHarness with its fake clock, and seeds per-screen
 * state with storeScreenState. It then either reads nextUpdateDate or afterQuietHours directly, or
 * runs tick and advances the clock. Results are checked through log lines, error lines,
 * pushingChanged counts, calls on the fake Apple TV and shows recorded by the fake update service.
 */
#include "AppHarness.h"

#include "platform/Async.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// Formats an optional moment in the harness calendar as a fixed pattern, or "none" when empty, so
// expectations compare readable text.
QString clockText(const LocalCalendar& calendar, std::optional<Moment> moment)
{
    return moment ? calendar.formatPattern(*moment, QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("none");
}

} // namespace

// Worked rows: a success at 10:07 with 30 minutes is due at the next multiple of 30 from midnight,
// 10:30; a success exactly at 10:30 moves on to 11:00. Intervals 0 and 3 behave as 5, so 10:07:30
// gives 10:10. A 7-minute interval counts from midnight: 10:07 is minute 607, and the next
// multiple, 609, is 10:09. A failure is due ten minutes later whatever the interval, even 120.
TEST(SchedulerTest, ADashboardIsNextDueOnTheNextMultipleOfItsIntervalFromMidnight)
{
    struct Row
    {
        const char* name;
        int refreshMinutes;
        int hour, minute, second; // of the last attempt, on 2026-03-25
        bool succeeded;
        const char* due;
    };
    const Row rows[] = {
        { "after 10:07", 30, 10, 7, 0, true, "2026-03-25 10:30:00" },
        { "failed at 10:07", 30, 10, 7, 0, false, "2026-03-25 10:17:00" },
        { "on the half hour", 30, 10, 30, 0, true, "2026-03-25 11:00:00" },
        { "late in the evening", 30, 21, 45, 0, true, "2026-03-25 22:00:00" },
        { "a 0 interval is 5", 0, 10, 7, 30, true, "2026-03-25 10:10:00" },
        { "a 3 interval is 5", 3, 10, 10, 0, true, "2026-03-25 10:15:00" },
        { "5 stays 5", 5, 10, 14, 59, true, "2026-03-25 10:15:00" },
        { "7 from midnight", 7, 10, 7, 0, true, "2026-03-25 10:09:00" },
        { "failed with a long interval", 120, 10, 7, 0, false, "2026-03-25 10:17:00" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        Household home;
        home.settings.refreshMinutes = row.refreshMinutes;
        home.settings.quietHours = false;
        const Screen den = home.addAppleTV(QStringLiteral("Den"));
        AppModel& model = harness.make(home.settings);
        ScreenState state;
        state.channelID = home.dashboard.id;
        // Setting lastSuccess only on succeeded rows is what marks the others as a failed push:
        // they have an attempt but no success.
        state.lastAttempt = harness.at(2026, 3, 25, row.hour, row.minute, row.second);
        if (row.succeeded)
            state.lastSuccess = state.lastAttempt;
        model.storeScreenState(den.id, state);
        EXPECT_EQ(clockText(harness.calendar, model.nextUpdateDate(den)), QString::fromLatin1(row.due));
    }
}

// One attempt at 10:07, first as a failure (due 10:17), then as a success (due 10:30). Switching
// to hourly moves it to 11:00 with no new push, so the due date follows the current settings.
TEST(SchedulerTest, TheNextUpdateFollowsTheOutcomeOfTheLastPush)
{
    AppHarness harness;
    Household home;
    home.settings.quietHours = false;
    const Screen den = home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(home.settings);
    ScreenState state;
    state.channelID = home.dashboard.id;
    state.lastAttempt = harness.at(2026, 3, 25, 10, 7);
    model.storeScreenState(den.id, state);
    EXPECT_EQ(model.nextUpdateDate(den), harness.at(2026, 3, 25, 10, 17));
    state.lastSuccess = state.lastAttempt;
    model.storeScreenState(den.id, state);
    EXPECT_EQ(model.nextUpdateDate(den), harness.at(2026, 3, 25, 10, 30));
    DashSettings hourly = model.settings();
    hourly.refreshMinutes = 60;
    model.setSettings(hourly);
    EXPECT_EQ(model.nextUpdateDate(den), harness.at(2026, 3, 25, 11, 0));
}

TEST(SchedulerTest, OnlyAnEnabledScreenShowingADashboardIsEverDue)
{
    AppHarness harness;
    Household home;
    home.settings.quietHours = false;
    const Screen den = home.addAppleTV(QStringLiteral("Den"));
    Screen off = home.addAppleTV(QStringLiteral("Study"));
    off.defaultChannel = home.off.id;
    // addAppleTV already put the screen into settings; the edited copy is written back so the
    // model sees the change while `off` keeps the same value for the calls below.
    home.settings.screens.back() = off;
    Screen disabled = home.addAppleTV(QStringLiteral("Attic"));
    disabled.enabled = false;
    home.settings.screens.back() = disabled;
    AppModel& model = harness.make(home.settings);

    // A dashboard screen that was never pushed is due at the current moment; a screen defaulting
    // to Off, a disabled screen, and every screen once autoPush is false have no due date.
    EXPECT_EQ(model.nextUpdateDate(den), harness.now()); // never pushed: due at once
    EXPECT_FALSE(model.nextUpdateDate(off));
    EXPECT_FALSE(model.nextUpdateDate(disabled));
    DashSettings manual = model.settings();
    manual.autoPush = false;
    model.setSettings(manual);
    EXPECT_FALSE(model.nextUpdateDate(den));
}

// Rows with the 23–06 span: 23:30 and 02:00 both move to 06:00 the next morning. 06:00 itself
// stays at 06:00, and 22:59 is untouched. A 01–05 span moves 04:59 to 05:00. An equal start and
// end form no quiet span, and switched off nothing moves.
TEST(SchedulerTest, QuietHoursMoveAnUpdateToTheirEnd)
{
    struct Row
    {
        const char* name;
        bool on;
        int start, end;
        int day, hour, minute; // March 2026
        const char* moved;
    };
    const Row rows[] = {
        { "evening, past midnight", true, 23, 6, 25, 23, 30, "2026-03-26 06:00:00" },
        { "small hours", true, 23, 6, 26, 2, 0, "2026-03-26 06:00:00" },
        { "at the end", true, 23, 6, 26, 6, 0, "2026-03-26 06:00:00" },
        { "before the start", true, 23, 6, 25, 22, 59, "2026-03-25 22:59:00" },
        { "inside a morning span", true, 1, 5, 26, 4, 59, "2026-03-26 05:00:00" },
        { "equal start and end", true, 4, 4, 26, 4, 30, "2026-03-26 04:30:00" },
        { "switched off", false, 23, 6, 25, 23, 30, "2026-03-25 23:30:00" },
        // The end falls on the night the clocks go forward: 02:00 does not exist that night.
        { "into the gap", true, 0, 2, 29, 1, 30, "2026-03-29 03:00:00" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        Household home;
        home.settings.quietHours = row.on;
        home.settings.quietStart = row.start;
        home.settings.quietEnd = row.end;
        AppModel& model = harness.make(home.settings);
        EXPECT_EQ(
            clockText(harness.calendar, model.afterQuietHours(harness.at(2026, 3, row.day, row.hour, row.minute))),
            QString::fromLatin1(row.moved));
    }
}

// Even with an everyday slot at 00:00 that would switch Den to Off, a tick with autoPush off emits
// no pushingChanged, logs nothing and makes no Apple TV call.
TEST(SchedulerTest, TicksDoNothingWhileTheScheduleIsNotRunAutomatically)
{
    AppHarness harness;
    Household home;
    home.settings.autoPush = false;
    home.addAppleTV(QStringLiteral("Den")).schedule = { slot(Slot::everyDay(), 0, 0, home.off) };
    AppModel& model = harness.make(home.settings);
    SignalCount pushing(model, &AppModel::pushingChanged);

    harness.run(model.tick(harness.now()));

    EXPECT_EQ(pushing.count(), 0);
    EXPECT_TRUE(harness.logLines().isEmpty());
    EXPECT_TRUE(harness.appleTV->calls.isEmpty());
}

// Only the first row is served: an enabled Frame with a non-empty host outside a test copy gets
// exactly one show and one log line. In every row pushing is false again once the tick ends.
TEST(SchedulerTest, OnlyActiveScreensAreSwitchedOrPushed)
{
    struct Row
    {
        const char* name;
        bool enabled;
        const char* host;
        bool testCopy;
        bool served;
    };
    const Row rows[] = {
        { "a Frame with an address", true, "127.0.0.250", false, true },
        { "a disabled Frame", false, "127.0.0.250", false, false },
        { "a Frame without an address", true, "", false, false },
        { "any Frame in a test copy", true, "127.0.0.250", true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        harness.testCopy = row.testCopy;
        Household home;
        home.settings.quietHours = false;
        home.settings.wakeAndSleep = false;
        Screen& frame = home.addFrame(QStringLiteral("Hall"), QString::fromLatin1(row.host));
        frame.enabled = row.enabled;
        AppModel& model = harness.make(home.settings);

        harness.run(model.tick(harness.now()));

        EXPECT_EQ(harness.updates->shows.size(), row.served ? 1u : 0u);
        EXPECT_EQ(harness.logLines().size(), row.served ? 1 : 0);
        EXPECT_FALSE(model.pushing());
    }
}

TEST(SchedulerTest, AScheduledChangeSwitchesOnceAtItsMinute)
{
    AppHarness harness;
    Household home;
    home.settings.wakeAndSleep = false;
    home.addAppleTV(QStringLiteral("Living room")).schedule
        = { slot(Slot::everyDay(), 7, 0, home.dashboard), slot(Slot::everyDay(), 22, 0, home.off) };
    // Starting at 21:58:50, the 7:00 dashboard slot is in force; the first tick after one second
    // acts on it, so its calls are cleared and the log length noted to count only what 22:00
    // brings.
    harness.setNow(harness.at(2026, 3, 25, 21, 58, 50));
    AppModel& model = harness.make(home.settings);
    model.startScheduler();
    harness.advance(1s);
    harness.appleTV->calls.clear();
    const auto linesBefore = harness.logLines().size();

    harness.advanceTo(harness.at(2026, 3, 25, 21, 59, 59));
    EXPECT_EQ(harness.logLines().size(), linesBefore);
    // From 21:59:59 to 22:05 the scheduler ticks many times, yet the 22:00 change is logged and
    // played exactly once, and it is applied at the first tick at or after 22:00, within 21
    // seconds.
    harness.advanceTo(harness.at(2026, 3, 25, 22, 5));
    EXPECT_EQ(harness.logLines().mid(linesBefore), QStringList { QStringLiteral("Living room: Off (schedule)") });
    EXPECT_EQ(harness.appleTV->calls, QStringList { QStringLiteral("play Living room what=off") });
    const ScreenState state = model.screenState(model.settings().screens[0].id);
    EXPECT_EQ(state.channelID, home.off.id);
    ASSERT_TRUE(state.appliedAt);
    EXPECT_GE(*state.appliedAt, harness.at(2026, 3, 25, 22, 0));
    EXPECT_LT(*state.appliedAt, harness.at(2026, 3, 25, 22, 0, 21));
}

// The fake Apple TV fails every play with "no", so the 22:00 switch fails at about 22:00:11. The
// screen keeps Off as wanted but has no channel, and the failure text is stored as lastError.
TEST(SchedulerTest, AFailedSwitchIsTriedAgainOnlyTwoMinutesLater)
{
    AppHarness harness;
    Household home;
    home.settings.wakeAndSleep = false;
    home.addAppleTV(QStringLiteral("Den")).schedule = { slot(Slot::everyDay(), 22, 0, home.off) };
    harness.appleTV->failures[QStringLiteral("play")] = QStringLiteral("no");
    harness.setNow(harness.at(2026, 3, 25, 22, 0, 10));
    AppModel& model = harness.make(home.settings);
    const QString line = QStringLiteral("Den: Off (schedule)");
    model.startScheduler();

    harness.advance(1s);
    EXPECT_EQ(harness.logLines().count(line), 1);
    EXPECT_EQ(harness.errorLines(),
        QStringList { QStringLiteral("Den: couldn't switch to Off: the Apple TV said: no (Den)") });
    const ScreenState failed = model.screenState(model.settings().screens[0].id);
    EXPECT_EQ(failed.wantedID, home.off.id);
    EXPECT_FALSE(failed.channelID);
    EXPECT_EQ(failed.lastError, QStringLiteral("the Apple TV said: no (Den)"));

    // The retry must wait two minutes from the failure: at 22:02:09 there is still one attempt.
    // With failures cleared, a tick by 22:02:31 tries again and succeeds, clearing switchFailedAt
    // and lastError.
    harness.advanceTo(harness.at(2026, 3, 25, 22, 2, 9));
    EXPECT_EQ(harness.logLines().count(line), 1);
    harness.appleTV->failures.clear();
    harness.advanceTo(harness.at(2026, 3, 25, 22, 2, 31));
    EXPECT_EQ(harness.logLines().count(line), 2);
    const ScreenState switched = model.screenState(model.settings().screens[0].id);
    EXPECT_EQ(switched.channelID, home.off.id);
    EXPECT_FALSE(switched.switchFailedAt);
    EXPECT_FALSE(switched.lastError);
}

// Both dashboards have no stored push, so one tick pushes both with the reason "schedule".
TEST(SchedulerTest, DueDashboardsArePushedInTurnWithTheScheduleReason)
{
    AppHarness harness;
    Household home;
    home.settings.quietHours = false;
    const Screen den = home.addAppleTV(QStringLiteral("Den"));
    const Screen study = home.addAppleTV(QStringLiteral("Study"));
    AppModel& model = harness.make(home.settings);
    for (const Screen& screen : { den, study }) {
        ScreenState state;
        state.channelID = home.dashboard.id;
        model.storeScreenState(screen.id, state);
    }
    // Both screens draw the same cards: the second finds the first one's drawing.
    std::vector<bool> foundDrawing;
    // The stub records whether the render cache already held this channel's drawing for the active
    // card kinds, then stores an empty one. The first show finds nothing, the second finds the
    // first's entry, and after the tick the entry is gone.
    harness.updates->onShow = [&](AppModel& m, Screen, Channel channel) -> QCoro::Task<bool> {
        const QString key = AppModel::renderCacheKey(channel.id, m.settings().activeCardKinds());
        foundDrawing.push_back(m.cachedRender(key) != nullptr);
        m.cacheRender(key, AppModel::CachedRender {});
        co_return true;
    };

    harness.run(model.tick(harness.now()));

    EXPECT_EQ(harness.updates->reasonsFor(QStringLiteral("Den")), std::vector { QStringLiteral("schedule") });
    EXPECT_EQ(harness.updates->reasonsFor(QStringLiteral("Study")), std::vector { QStringLiteral("schedule") });
    EXPECT_EQ(foundDrawing, (std::vector { false, true }));
    EXPECT_FALSE(model.cachedRender(AppModel::renderCacheKey(home.dashboard.id, model.settings().activeCardKinds())));

    // Pushed a moment ago: not due again in this half hour.
    harness.run(model.tick(harness.now()));
    // A second tick at the same moment adds no shows, so the total stays at the two from the first
    // tick.
    EXPECT_EQ(harness.updates->shows.size(), 2u);
}

TEST(SchedulerTest, AStopLeavesTheRestOfTheScreensForTheNextTick)
{
    AppHarness harness;
    Household home;
    home.settings.quietHours = false;
    home.addAppleTV(QStringLiteral("Den"));
    home.addAppleTV(QStringLiteral("Study"));
    AppModel& model = harness.make(home.settings);
    // Calling stop from inside the first show ends that tick after Den; Study is not pushed until
    // a later tick, where its one recorded reason is "Dashboard".
    harness.updates->onShow = [](AppModel& m, Screen, Channel) -> QCoro::Task<bool> {
        m.stop();
        co_return true;
    };

    harness.run(model.tick(harness.now()));
    EXPECT_EQ(harness.updates->shows.size(), 1u);
    harness.updates->onShow = nullptr;
    harness.run(model.tick(harness.now()));
    EXPECT_EQ(harness.updates->reasonsFor(QStringLiteral("Study")), std::vector { QStringLiteral("Dashboard") });
}

TEST(SchedulerTest, TheNextTickComesTwentySecondsAfterTheLastOneEnded)
{
    AppHarness harness;
    Household home;
    home.settings.quietHours = false;
    home.settings.refreshMinutes = 5;
    const Screen den = home.addAppleTV(QStringLiteral("Den"));
    // With a 5-minute interval, a push that takes two minutes from the start, and ticks spaced 20
    // seconds after the previous one ended: the first tick runs at once and ends at 2:00, so the
    // next begins only at 2:20.
    AppModel& model = harness.make(home.settings);
    ScreenState state;
    state.channelID = home.dashboard.id;
    model.storeScreenState(den.id, state);
    harness.isPause = [](std::chrono::milliseconds) { return true; };
    // A push that takes two minutes.
    harness.updates->onShow = [](AppModel& m, Screen, Channel) -> QCoro::Task<bool> {
        co_await sleep(m.clock(), 2min);
        co_return true;
    };
    SignalCount pushing(model, &AppModel::pushingChanged);

    model.startScheduler();
    harness.advance(2min + 19s);
    // Each tick raises pushingChanged once when it starts pushing and once when it ends, so two
    // counts mean one tick.
    EXPECT_EQ(pushing.count(), 2); // the first tick, at once, and its end
    harness.advance(1s);
    EXPECT_EQ(pushing.count(), 4); // the next one, 20 s after
}
