#pragma once

#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <chrono>
#include <functional>
#include <memory>

namespace vantrel::testing {

// Lets a task that mixes real loopback traffic with pauses on a manual clock run to its end:
// whenever the soonest pending timer is one the test calls a pause, the clock jumps to it;
// any other timer (a time limit on a request in flight) is left alone until the traffic settles.
template <typename T>
bool runThroughPauses(const std::shared_ptr<korvel::testing::TaskOutcome<T>>& outcome, korvel::ManualClock& clock,
    const std::function<bool(std::chrono::milliseconds)>& isPause, int maxSteps = 5000)
{
    auto soonestIsPause = [&] {
        const auto pending = clock.pending();
        return !pending.empty() && isPause(pending.front());
    };
    for (int step = 0; step < maxSteps; ++step) {
        if (!korvel::testing::runUntil([&] { return outcome->done || soonestIsPause(); }))
            return false;
        if (outcome->done)
            return true;
        clock.advance(clock.pending().front());
    }
    return false;
}

inline bool upToOneSecond(std::chrono::milliseconds left)
{
    return left <= std::chrono::seconds(1);
}

} // namespace vantrel::testing
