/*
 * Checks that destroying the model while one of its coroutines is suspended lets that coroutine
 * finish without touching the model again. Each row starts some work through the harness and gives
 * a probe that turns true once the work is suspended: on an unanswered fake TV request, on the
 * fake clock, or inside a stubbed show. The loop then resets the model and flushes deferred
 * deletes. It then drives events and the clock until the watched outcome reports done. Every row
 * gets a fresh harness, fake TV and household, so no state leaks between cases.
 */
#include "AppHarness.h"

#include "platform/Async.h"

#include <QBuffer>

using namespace korvel;
using namespace korvel::testing;
using vantrel::testing::ArtExchange;
using vantrel::testing::FakeFrameTv;

// The program quitting, or a test ending, destroys the model while its work waits on a
// TV or on the clock. That work must end without touching the model again (AddressSanitizer
// watches every case here).
TEST(LifetimeTest, WorkWaitingWhenTheModelGoesEndsWithoutTouchingIt)
{
    // One case: `start` begins the work, and `waiting` must hold before the model is destroyed, or
    // the case fails at the wait.
    struct Row
    {
        const char* name;
        // Starts the work and returns a task to watch; the model is destroyed once `waiting` holds.
        std::function<std::shared_ptr<TaskOutcome<bool>>(
            AppHarness&, FakeFrameTv&, const Screen& frame, const Screen& appleTV)>
            start;
        std::function<bool(AppHarness&, const FakeFrameTv&)> waiting;
    };
    // Turns any awaitable into a Task<bool> that yields true once the inner work ends. This lets
    // rows whose work returns something else (tick, sleep, pushToFrame, askForAccess) be watched
    // the same way as those that already return a bool task.
    auto always = [](auto task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    const Row rows[] = {
        { "a tick waiting for a push",
            [&](AppHarness& h, FakeFrameTv&, const Screen&, const Screen&) {
                // The stubbed show sleeps a minute on the model's clock, so the tick stays
                // suspended inside its push; the probe waits until the fake update service has
                // recorded that show.
                h.updates->onShow = [](AppModel& m, Screen, Channel) -> QCoro::Task<bool> {
                    co_await sleep(m.clock(), 1min);
                    co_return true;
                };
                return watch(always(h.model->tick(h.now())));
            },
            [](AppHarness& h, const FakeFrameTv&) { return !h.updates->shows.empty(); } },
        { "the scheduler's loop between ticks",
            [&](AppHarness& h, FakeFrameTv&, const Screen&, const Screen&) {
                h.model->startScheduler();
                // The watched task is a plain five-minute sleep, not the scheduler itself; the
                // scheduler's loop is caught between ticks by the probe seeing a pending wait of
                // tickPause.
                return watch(always(sleep(h.clock, 5min)));
            },
            [](AppHarness& h, const FakeFrameTv&) { return h.clock->hasPending(AppModel::tickPause); } },
        { "a switch waiting for a Frame to go to standby",
            [&](AppHarness& h, FakeFrameTv&, const Screen& frame, const Screen&) {
                return watch(
                    h.model->showChannelNow(frame.id, h.model->settings().channels[1].id, QStringLiteral("menu")));
            },
            [](AppHarness&, const FakeFrameTv& tv) { return tv.seen.remoteMessages.size() > 3; } },
        { "a push waiting for the TV to take a picture",
            [&](AppHarness& h, FakeFrameTv& tv, const Screen& frame, const Screen&) {
                // An empty handler leaves send_image unanswered, so the push stays waiting on the
                // TV; the probe checks that this was the last request the TV saw.
                tv.on(QStringLiteral("send_image"), [](const ArtExchange&) {});
                // A tiny 16×9 blue picture, saved as JPEG into memory, serves as the one drawn
                // card's image.
                QImage picture(16, 9, QImage::Format_RGB32);
                picture.fill(Qt::blue);
                QByteArray jpeg;
                QBuffer buffer(&jpeg);
                buffer.open(QIODevice::WriteOnly);
                picture.save(&buffer, "JPEG");
                return watch(always(h.model->pushToFrame(
                    frame, tv.host(), { DrawnCard { CardKind::today, jpeg, 0.9, picture } }, true)));
            },
            [](AppHarness&, const FakeFrameTv& tv) {
                return !tv.seen.requests.empty() && tv.seen.requests.back().value("request", "") == "send_image";
            } },
        { "a slideshow run waiting on the TV",
            [&](AppHarness& h, FakeFrameTv& tv, const Screen&, const Screen&) {
                // Same technique: get_artmode_status never gets a reply, so the slideshow run
                // waits on the TV.
                tv.on(QStringLiteral("get_artmode_status"), [](const ArtExchange&) {});
                return watch(h.model->applySlideshowSettings());
            },
            [](AppHarness&, const FakeFrameTv& tv) { return !tv.seen.requests.empty(); } },
        { "a to-do refresh waiting for its delay",
            [&](AppHarness& h, FakeFrameTv&, const Screen&, const Screen&) {
                h.model->scheduleTodoRefresh(AppModel::remindersReason, AppModel::remindersRefreshDelay);
                return watch(always(sleep(h.clock, 5min)));
            },
            [](AppHarness& h, const FakeFrameTv&) { return h.clock->hasPending(AppModel::remindersRefreshDelay); } },
        { "an update after the access check, waiting for a run to end",
            [&](AppHarness& h, FakeFrameTv&, const Screen&, const Screen&) {
                h.updates->onShow = [](AppModel& m, Screen, Channel) -> QCoro::Task<bool> {
                    co_await sleep(m.clock(), 1min);
                    co_return true;
                };
                // The update starts a run whose show sleeps a minute. With event access set to
                // notDetermined, askForAccess then waits in accessWaitStep steps, and the probe
                // waits for that step to be pending.
                h.model->update(QStringLiteral("Update now"));
                h.calendars->events = CalendarService::Access::notDetermined;
                return watch(always(h.model->askForAccess()));
            },
            [](AppHarness& h, const FakeFrameTv&) { return h.clock->hasPending(AppModel::accessWaitStep); } },
        { "an Apple TV switch waiting for the TV to wake",
            [&](AppHarness& h, FakeFrameTv&, const Screen&, const Screen& appleTV) {
                h.updates->onShow = [](AppModel& m, Screen, Channel) -> QCoro::Task<bool> {
                    co_await sleep(m.clock(), 1min);
                    co_return true;
                };
                return watch(h.model->showChannelNow(
                    appleTV.id, h.model->settings().channels[0].id, QStringLiteral("Home app")));
            },
            [](AppHarness& h, const FakeFrameTv&) { return !h.updates->shows.empty(); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        FakeFrameTv& tv = harness.addTv("02:00:00:00:00:01");
        Household home;
        home.settings.quietHours = false;
        home.settings.calendarIDs = { QStringLiteral("cal-1") };
        const Screen frame = home.addFrame(QStringLiteral("Hall"), tv.host(), QStringLiteral("02:00:00:00:00:01"));
        const Screen appleTV = home.addAppleTV(QStringLiteral("Den"));
        harness.make(home.settings);

        auto outcome = row.start(harness, tv, frame, appleTV);
        ASSERT_TRUE(harness.waitFor([&] { return row.waiting(harness, tv); }));
        // Destroying the model here is the event under test; posted deferred deletes are flushed
        // at once so objects it scheduled for deletion are gone before any waiting work resumes.
        harness.model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Whatever still waits gets its answer, or its time runs out.
        for (int i = 0; i < 20 && !outcome->done; ++i) {
            drainEvents(10);
            if (!harness.clock->pending().empty())
                harness.clock->advance(harness.clock->pending().front());
        }
        drainEvents(10);
        EXPECT_TRUE(outcome->done);
    }
}
