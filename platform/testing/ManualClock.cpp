/*
 * Pending timers live in a map under ids that only grow, each with an absolute deadline.
 * schedule() returns a Timer whose cancel erases that id through a weak pointer, so a Timer that
 * outlives the clock does nothing. advance() fires the due timers one at a time, soonest first.
 */
#include "ManualClock.h"

#include <algorithm>

namespace korvel {

Timer ManualClock::schedule(std::chrono::milliseconds after, std::function<void()> fire)
{
    const long id = m_nextId++;
    m_history.push_back(after);
    // A negative delay fires at the current time, while the history keeps it as given.
    m_timers.emplace(id, Entry { m_now + std::max(after, std::chrono::milliseconds(0)), std::move(fire) });
    std::weak_ptr<ManualClock> weak = weak_from_this();
    return Timer([weak, id] {
        if (auto clock = weak.lock())
            clock->m_timers.erase(id);
    });
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const TimePoint target = m_now + by;
    for (;;) {
        auto due = std::min_element(m_timers.begin(), m_timers.end(),
            [](const auto& a, const auto& b) { return a.second.deadline < b.second.deadline; });
        if (due == m_timers.end() || due->second.deadline > target)
            break;
        m_now = std::max(m_now, due->second.deadline);
        // The timer is taken out and erased before the call, so the callback can schedule or
        // cancel timers. The search then runs again, and a timer it adds that falls due by target
        // still fires in this advance.
        auto fire = std::move(due->second.fire);
        m_timers.erase(due);
        fire();
    }
    m_now = target;
}

std::vector<std::chrono::milliseconds> ManualClock::pending() const
{
    std::vector<std::chrono::milliseconds> left;
    for (const auto& [id, entry] : m_timers)
        left.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(entry.deadline - m_now));
    std::sort(left.begin(), left.end());
    return left;
}

bool ManualClock::hasPending(std::chrono::milliseconds left) const
{
    const auto all = pending();
    return std::find(all.begin(), all.end(), left) != all.end();
}

} // namespace korvel
