/*
 * Checks SerialGate's ordering with plain coroutines and Completion triggers. The first operation
 * starts at once, and later ones wait until earlier ones end, whatever the outcome. Each value or
 * exception reaches only its own caller, a dropped task's operation still runs, separate gates
 * don't block each other, and queued work outlives the gate.
 */
#include "TessiroKorvel/frame/SerialGate.h"
#include "platform/testing/RunTask.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace korvel;
using korvel::testing::runTask;

TEST(SerialGateTest, FirstOperationStartsAtOnce)
{
    SerialGate gate;
    bool started = false;
    auto task = gate.run([&]() -> QCoro::Task<int> {
        started = true;
        co_return 7;
    });
    // With nothing queued before it, the operation runs up to its end inside run itself, before
    // runTask is reached.
    EXPECT_TRUE(started);
    EXPECT_EQ(runTask(std::move(task)), 7);
}

TEST(SerialGateTest, OperationsRunInIssueOrderWithoutOverlap)
{
    SerialGate gate;
    Completion<> trigger;
    QStringList events;
    auto first = gate.run([&]() -> QCoro::Task<QString> {
        events << "first begins";
        co_await trigger;
        events << "first ends";
        co_return QStringLiteral("one");
    });
    auto second = gate.run([&]() -> QCoro::Task<QString> {
        events << "second begins";
        co_return QStringLiteral("two");
    });
    auto third = gate.run([&]() -> QCoro::Task<void> {
        events << "third runs";
        co_return;
    });
    // Only the first operation has begun; second and third wait on the tails they captured.
    EXPECT_EQ(events, QStringList { "first begins" });
    trigger.resolve();
    // Awaiting second before first still works: the trigger lets first end, which releases second
    // and then third.
    EXPECT_EQ(runTask(std::move(second)), QStringLiteral("two"));
    runTask(std::move(third));
    EXPECT_EQ(runTask(std::move(first)), QStringLiteral("one"));
    EXPECT_EQ(events, (QStringList { "first begins", "first ends", "second begins", "third runs" }));
}

TEST(SerialGateTest, FailureReachesOnlyItsOwnCaller)
{
    SerialGate gate;
    auto failing = gate.run([]() -> QCoro::Task<int> {
        throw std::runtime_error("the TV said no");
        co_return 0;
    });
    // The thrown error still ends the first operation and settles its tail, so next runs and gets
    // its own value.
    auto next = gate.run([]() -> QCoro::Task<int> { co_return 42; });
    EXPECT_EQ(runTask(std::move(next)), 42);
    try {
        runTask(std::move(failing));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the TV said no");
    }
}

TEST(SerialGateTest, OperationRunsWhenItsCallerStopsWaiting)
{
    SerialGate gate;
    Completion<> trigger;
    bool abandonedRan = false;
    auto first = gate.run([&]() -> QCoro::Task<void> { co_await trigger; });
    {
        // The caller gives up while its operation is still queued.
        auto abandoned = gate.run([&]() -> QCoro::Task<void> {
            abandonedRan = true;
            co_return;
        });
    }
    // `last` sees abandonedRan true only if the dropped task's operation ran, and in its place in
    // the queue.
    auto last = gate.run([&]() -> QCoro::Task<bool> { co_return abandonedRan; });
    EXPECT_FALSE(abandonedRan);
    trigger.resolve();
    EXPECT_TRUE(runTask(std::move(last)));
    runTask(std::move(first));
}

TEST(SerialGateTest, GatesOfDifferentTVsInterleave)
{
    SerialGate a;
    SerialGate b;
    Completion<> trigger;
    QStringList events;
    auto slow = a.run([&]() -> QCoro::Task<void> {
        events << "a begins";
        co_await trigger;
        events << "a ends";
    });
    auto quick = b.run([&]() -> QCoro::Task<void> {
        events << "b runs";
        co_return;
    });
    runTask(std::move(quick));
    // b ran while a was still suspended, since each gate keeps its own tail.
    EXPECT_EQ(events, (QStringList { "a begins", "b runs" }));
    trigger.resolve();
    runTask(std::move(slow));
    EXPECT_EQ(events.last(), QStringLiteral("a ends"));
}

TEST(SerialGateTest, GateMayGoAwayWhileOperationsAreQueued)
{
    Completion<> trigger;
    auto gate = std::make_unique<SerialGate>();
    auto first = gate->run([&]() -> QCoro::Task<int> {
        co_await trigger;
        co_return 1;
    });
    auto second = gate->run([]() -> QCoro::Task<int> { co_return 2; });
    // Destroying the gate leaves the shared completions alive, so both queued operations still
    // finish with their own values.
    gate.reset();
    trigger.resolve();
    EXPECT_EQ(runTask(std::move(second)), 2);
    EXPECT_EQ(runTask(std::move(first)), 1);
}
