#pragma once

#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace korvel {

// One overall time limit for an operation made of several waits on a peer.
//
// A peer that may send messages the client skips (a TV's channel events, the
// Apple TV link, the photo server's streams) must never be able to renew a
// limit: a wait that starts afresh after every skipped message has no limit
// at all against a peer that drips one every few seconds. So every operation
// that waits on such a peer takes one Deadline when it starts, on the
// injected monotonic clock, and bounds each of its waits by what is left of
// it (`bound`); the per-message limits stay as they are within that.
class Deadline
{
public:
    Deadline(std::shared_ptr<Clock> clock, std::chrono::milliseconds limit)
        : m_clock(std::move(clock))
        , m_at(m_clock->now() + limit)
    {
    }

    bool passed() const { return m_clock->now() >= m_at; }

    // Time left; zero once passed.
    std::chrono::milliseconds left() const
    {
        const auto now = m_clock->now();
        if (now >= m_at)
            return std::chrono::milliseconds(0);
        return std::chrono::ceil<std::chrono::milliseconds>(m_at - now);
    }

    // `step`, cut to what is left.
    std::chrono::milliseconds bound(std::chrono::milliseconds step) const { return std::min(step, left()); }

private:
    std::shared_ptr<Clock> m_clock;
    Clock::TimePoint m_at;
};

} // namespace korvel
