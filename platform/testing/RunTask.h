#pragma once

#include "platform/Attempt.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

// Test helpers that drive the event loop until something happens, with a
// generous wall-clock cap so a broken test fails instead of hanging.
namespace korvel::testing {

using namespace std::chrono_literals;

// Spins the event loop until `done` holds; false when the cap ran out first.
inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds cap = 20s)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(1);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(cap);
    loop.exec();
    return done();
}

// Lets queued work (resumed coroutines, socket events) run for a few turns.
inline void drainEvents(int turns = 5)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A task's outcome once `done`.
template <typename T> struct TaskOutcome : Outcome<T>
{
    bool done = false;
};

namespace detail {
template <typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    static_cast<Outcome<T>&>(*outcome) = co_await attempt(std::move(task));
    outcome->done = true;
}
} // namespace detail

// Starts watching a task; poll `done` while driving the loop yourself.
template <typename T> std::shared_ptr<TaskOutcome<T>> watch(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<TaskOutcome<T>>();
    detail::capture(std::move(task), outcome);
    return outcome;
}

// Runs a task to its end and returns its value or rethrows its failure.
template <typename T> T runTask(QCoro::Task<T> task, std::chrono::milliseconds cap = 20s)
{
    auto outcome = watch(std::move(task));
    if (!runUntil([&] { return outcome->done; }, cap))
        throw std::runtime_error("the task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Runs a task that must fail with E and returns the error.
template <typename E, typename T> E runTaskExpectingError(QCoro::Task<T> task, std::chrono::milliseconds cap = 20s)
{
    auto outcome = watch(std::move(task));
    if (!runUntil([&] { return outcome->done; }, cap))
        throw std::runtime_error("the task did not finish in time");
    if (!outcome->error)
        throw std::runtime_error("the task succeeded where a failure was expected");
    try {
        std::rethrow_exception(outcome->error);
    } catch (const E& error) {
        return error;
    }
}

} // namespace korvel::testing
