#pragma once

#include "platform/Clock.h"

#include <map>
#include <optional>
#include <vector>

namespace korvel {

// A clock that moves only when a test says so; timers fire in deadline order
// during advance(). Coroutines woken by them resume on the next event-loop turn.
class ManualClock final : public Clock, public std::enable_shared_from_this<ManualClock>
{
public:
    TimePoint now() const override { return m_now; }
    Timer schedule(std::chrono::milliseconds after, std::function<void()> fire) override;

    void advance(std::chrono::milliseconds by);
    // Pending timers, as the time left until each fires, soonest first.
    std::vector<std::chrono::milliseconds> pending() const;
    bool hasPending(std::chrono::milliseconds left) const;
    // How many timers were ever scheduled: tells a test that a wait has begun.
    long scheduledCount() const { return m_nextId; }
    // The delay of every timer ever scheduled, in order.
    const std::vector<std::chrono::milliseconds>& history() const { return m_history; }

private:
    struct Entry
    {
        TimePoint deadline;
        std::function<void()> fire;
    };
    TimePoint m_now = TimePoint(std::chrono::hours(1000));
    long m_nextId = 0;
    std::map<long, Entry> m_timers;
    std::vector<std::chrono::milliseconds> m_history;
};

} // namespace korvel
