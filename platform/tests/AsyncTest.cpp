/*
 * Checks withTimeout, sleep, the system clock's timers, CancelToken and Completion. Most tests use
 * a ManualClock, so time moves only through advance(), and they drive the coroutines with watch(),
 * runUntil() and drainEvents(). A deadline test first advances to one millisecond short and drains
 * events to show that nothing ended, then advances the last millisecond.
 */
#include "platform/Async.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

// Stands for an operation that waits on something only closing can end,
// like a socket read.
QCoro::Task<int> waitOn(Completion<int> result, CancelToken stop)
{
    // The registration lives as long as the coroutine, so cancelling stop fails result and ends
    // the await. Without it the callback would be dropped, as CallbacksRunOnceUnlessDropped shows.
    auto registration = stop.onCancel([result] { result.fail(SocketError::cancelled()); });
    co_return co_await result;
}

QCoro::Task<int> failAtOnce()
{
    throw std::runtime_error("refused");
    // The co_return makes this a coroutine, so the throw ends the task with that error instead of
    // escaping the call.
    co_return 0;
}

class AsyncTest : public ::testing::Test
{
protected:
    // Held by a shared_ptr because ManualClock's timers reach it through weak_from_this.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(AsyncTest, OperationThatFinishesFirstWinsAndTheTimerIsGone)
{
    Completion<int> result;
    CancelToken stop;
    auto outcome = watch(withTimeout<int>(clock, 30s, "reply", waitOn(result, stop), stop));
    // withTimeout starts exactly one 30-second timer before the operation ends.
    EXPECT_EQ(clock->pending(), std::vector<std::chrono::milliseconds> { 30s });
    result.resolve(42);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(*outcome->value, 42);
    EXPECT_TRUE(clock->pending().empty());
    EXPECT_FALSE(stop.isCancelled());
}

TEST_F(AsyncTest, LimitFailsAtThatMomentAndClosesWhatTheOperationWaitsOn)
{
    Completion<int> result;
    CancelToken stop;
    auto outcome = watch(withTimeout<int>(clock, 500ms, "ms.channel.ready", waitOn(result, stop), stop));
    // 499 ms is one short of the limit. The 1 ms after it reaches the deadline exactly, which
    // advance() counts as due.
    clock->advance(499ms);
    drainEvents();
    EXPECT_FALSE(outcome->done);
    clock->advance(1ms);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(stop.isCancelled());
    // The operation itself ended too, through the close.
    EXPECT_TRUE(result.isDone());
    const std::optional<TimedOut> error = outcome->errorAs<TimedOut>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->label(), "ms.channel.ready");
    EXPECT_STREQ(error->what(), "timed out waiting for ms.channel.ready");
}

TEST_F(AsyncTest, OperationFailurePassesUnchanged)
{
    try {
        runTask(withTimeout<int>(clock, 30s, "reply", failAtOnce()));
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "refused");
    }
    EXPECT_TRUE(clock->pending().empty());
}

TEST_F(AsyncTest, LateResultAfterTimeoutIsDropped)
{
    // The operation ignores the stop request and answers after the limit.
    Completion<int> result;
    // These are two separate default tokens. The one the operation watches is never cancelled, so
    // resolve() returning true shows that the timeout left the completion open.
    auto outcome = watch(withTimeout<int>(clock, 1s, "reply", waitOn(result, CancelToken()), CancelToken()));
    clock->advance(1s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(result.resolve(7));
    drainEvents();
    EXPECT_FALSE(outcome->value.has_value());
    EXPECT_TRUE(outcome->errorAs<TimedOut>().has_value());
}

TEST_F(AsyncTest, CancellingTheCallerEndsWithCancelledAndStopsTheOperation)
{
    Completion<int> result;
    CancelToken stop;
    CancelToken caller;
    auto outcome = watch(withTimeout<int>(clock, 30s, "reply", waitOn(result, stop), stop, caller));
    // Cancelling the caller must also cancel stop and remove the timer.
    caller.cancel();
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->errorAs<Cancelled>().has_value());
    EXPECT_TRUE(stop.isCancelled());
    EXPECT_TRUE(clock->pending().empty());
}

TEST_F(AsyncTest, SleepWakesAtItsDeadlineOnly)
{
    auto outcome = watch(sleep(clock, 2500ms));
    clock->advance(2499ms);
    drainEvents();
    EXPECT_FALSE(outcome->done);
    clock->advance(1ms);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_FALSE(outcome->error);
}

TEST_F(AsyncTest, CancelledSleepEndsAtOnce)
{
    CancelToken cancel;
    auto outcome = watch(sleep(clock, 90s, cancel));
    cancel.cancel();
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->errorAs<Cancelled>().has_value());
    EXPECT_TRUE(clock->pending().empty());
    // An already cancelled token does not sleep at all.
    EXPECT_THROW(runTask(sleep(clock, 1s, cancel)), Cancelled);
}

TEST_F(AsyncTest, SystemClockTimersFireAndCancel)
{
    auto clock = systemClock();
    bool fired = false;
    bool cancelledFired = false;
    // Zero-delay timers fire on a later loop turn. The Timer destroyed at the end of the block
    // cancels its callback first, and drainEvents() gives that callback turns in which it could
    // still run.
    Timer keep = clock->schedule(0ms, [&] { fired = true; });
    {
        Timer dropped = clock->schedule(0ms, [&] { cancelledFired = true; });
    }
    ASSERT_TRUE(runUntil([&] { return fired; }));
    drainEvents();
    EXPECT_FALSE(cancelledFired);
}

TEST(CancelTokenTest, ChildrenFollowTheirParentOnly)
{
    CancelToken parent;
    CancelToken child = parent.child();
    CancelToken sibling = parent.child();
    child.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_FALSE(parent.isCancelled());
    EXPECT_FALSE(sibling.isCancelled());
    parent.cancel();
    EXPECT_TRUE(sibling.isCancelled());
}

TEST(CancelTokenTest, CallbacksRunOnceUnlessDropped)
{
    CancelToken token;
    int kept = 0;
    int dropped = 0;
    auto keep = token.onCancel([&] { ++kept; });
    {
        auto gone = token.onCancel([&] { ++dropped; });
    }
    token.cancel();
    // A second cancel() does not run any callback again. A callback registered after cancellation
    // runs at once, inside onCancel().
    token.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(dropped, 0);
    int late = 0;
    auto after = token.onCancel([&] { ++late; });
    EXPECT_EQ(late, 1);
}

TEST(CompletionTest, FirstSettleWins)
{
    Completion<QString> completion;
    EXPECT_TRUE(completion.resolve(QStringLiteral("first")));
    EXPECT_FALSE(completion.resolve(QStringLiteral("second")));
    EXPECT_FALSE(completion.fail(std::runtime_error("late")));
    // A coroutine lambda, invoked at once, awaits the completion that is already settled.
    auto value = runTask([](Completion<QString> c) -> QCoro::Task<QString> { co_return co_await c; }(completion));
    EXPECT_EQ(value, "first");
}

} // namespace
