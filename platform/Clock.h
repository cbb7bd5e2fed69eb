#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace korvel {

// A single-shot timer; cancelling (or dropping the handle) stops it from firing.
class Timer
{
public:
    Timer() = default;
    explicit Timer(std::function<void()> cancel)
        : m_cancel(std::move(cancel))
    {
    }
    Timer(Timer&& other) noexcept
        : m_cancel(std::exchange(other.m_cancel, nullptr))
    {
    }
    Timer& operator=(Timer&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, nullptr);
        }
        return *this;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel()
    {
        if (auto cancel = std::exchange(m_cancel, nullptr))
            cancel();
    }

private:
    std::function<void()> m_cancel;
};

// Time and timers for everything that waits. Tests pass a manual clock so
// that minute-long limits pass in an instant.
class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Calls `fire` once, on the main thread's event loop, after `after` has passed.
    [[nodiscard]] virtual Timer schedule(std::chrono::milliseconds after, std::function<void()> fire) = 0;
};

// The steady clock with Qt timers.
std::shared_ptr<Clock> systemClock();

} // namespace korvel
