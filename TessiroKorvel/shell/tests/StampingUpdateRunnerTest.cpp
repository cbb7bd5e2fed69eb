/*
 * Runs the model's update through a StampingUpdateRunner wrapped around a recording runner and
 * checks what its stamps do to the menu-bar icon. A failed run, or one with nothing to push,
 * stamps lastAttempt without lastSuccess and saves that to disk, which turns the icon into the
 * warning symbol. A later successful run stamps both alike, and the icon returns to normal.
 */
#include "TessiroKorvel/shell/StampingUpdateRunner.h"
#include "TessiroKorvel/app/tests/AppHarness.h"
#include "TessiroKorvel/shell/MenuBarIcon.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// The model harness with the application's stamping around the recording pipeline, which,
// like the real one, writes the last update's outcome but stamps nothing for an Apple TV.
AppModel& makeStamped(AppHarness& h, const DashSettings& settings)
{
    settings.save(*h.defaults, false);
    AppModel::Collaborators c = h.collaborators();
    // Copies the shared script pointer into the factory so it stays reachable after this function
    // returns.
    auto script = h.updates;
    c.makeUpdateRunner = [script](AppModel& model) -> std::unique_ptr<UpdateRunner> {
        return std::make_unique<StampingUpdateRunner>(model, std::make_unique<RecordingUpdateRunner>(model, script));
    };
    h.model = std::make_unique<AppModel>(std::move(c));
    drainEvents();
    return *h.model;
}

QString icon(const AppModel& model)
{
    return MenuBarIcon::symbol(false, model.pushing(), model.state());
}

} // namespace

TEST(StampingUpdateRunnerTest, AnAppleTVFailureAfterAFrameSuccessShowsAsAProblem)
{
    AppHarness h;
    Household home;
    home.settings.autoPush = false;
    home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = makeStamped(h, home.settings);
    // A Frame push went through before: success and attempt stamped alike.
    DashState before = model.stateCopy();
    // Equal attempt and success stamps an hour ago are the healthy baseline the icon starts from.
    before.lastAttempt = before.lastSuccess = h.now().plusSeconds(-3600);
    model.setState(before);
    ASSERT_EQ(icon(model), QStringLiteral("camera.macro"));

    // Makes the show step of the appleTV screen record an error and report failure, as a refused
    // push would.
    h.updates->onShow = [](AppModel& m, Screen screen, Channel) -> QCoro::Task<bool> {
        DashState state = m.stateCopy();
        state.lastError = screen.name + QStringLiteral(": the Apple TV said no");
        m.setState(state);
        co_return false;
    };
    EXPECT_FALSE(h.run(model.update(QStringLiteral("Update now"))));
    EXPECT_EQ(icon(model), QStringLiteral("exclamationmark.triangle"));
    // The stamped attempt is saved, not only held in memory.
    EXPECT_EQ(h.stateOnDisk().lastAttempt, model.state().lastAttempt);

    h.updates->onShow = nullptr;
    EXPECT_TRUE(h.run(model.update(QStringLiteral("Update now"))));
    // With the failing step removed, success and attempt are stamped alike again, which clears the
    // warning.
    EXPECT_EQ(model.state().lastSuccess, model.state().lastAttempt);
    EXPECT_EQ(icon(model), QStringLiteral("camera.macro"));
}

TEST(StampingUpdateRunnerTest, ARunThatFindsNothingToPushShowsAsAProblem)
{
    struct Row
    {
        const char* name;
        bool screen;
        const char* error;
    };
    for (Row row : { Row { "no screens", false, "no TV chosen yet (Walls › Frames or Apple TVs)" },
             Row { "no dashboard on show", true, "no screen is showing a dashboard right now" } }) {
        SCOPED_TRACE(row.name);
        AppHarness h;
        Household home;
        home.settings.autoPush = false;
        if (row.screen)
            home.addAppleTV(QStringLiteral("Den")).defaultChannel = home.off.id;
        AppModel& model = makeStamped(h, home.settings);
        DashState before = model.stateCopy();
        before.lastAttempt = before.lastSuccess = h.now().plusSeconds(-3600);
        model.setState(before);

        EXPECT_FALSE(h.run(model.update(QStringLiteral("Update now"))));
        EXPECT_EQ(model.state().lastError, QString::fromUtf8(row.error));
        // Even a run that pushes nothing stamps the attempt at the current manual-clock time.
        EXPECT_EQ(model.state().lastAttempt, h.now());
        EXPECT_EQ(icon(model), QStringLiteral("exclamationmark.triangle"));
        EXPECT_EQ(h.stateOnDisk().lastAttempt, h.now());
    }
}
