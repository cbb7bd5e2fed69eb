#pragma once

#include "platform/AsyncErrors.h"
#include "platform/CancelToken.h"
#include "platform/Clock.h"
#include "platform/Completion.h"

#include <QString>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

namespace korvel {

// Waits `duration` on `clock`; throws Cancelled at once when `cancel` fires.
QCoro::Task<> sleep(std::shared_ptr<Clock> clock, std::chrono::milliseconds duration, CancelToken cancel = {});

namespace detail {

template <typename T> QCoro::Task<> settle(QCoro::Task<T> operation, Completion<T> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation;
            outcome.resolve();
        } else {
            outcome.resolve(co_await operation);
        }
    } catch (...) {
        outcome.fail(std::current_exception());
    }
}

} // namespace detail

// Races `operation` against `limit`: the first to finish decides. When the limit
// wins the call fails with TimedOut(label) at that moment and `stop` is
// cancelled, which should close whatever the operation waits on. A late
// result of the operation is dropped. Cancelling `caller` ends the call with
// Cancelled and also cancels `stop`.
template <typename T>
QCoro::Task<T> withTimeout(std::shared_ptr<Clock> clock, std::chrono::milliseconds limit, QString label,
    QCoro::Task<T> operation, CancelToken stop = {}, CancelToken caller = {})
{
    Completion<T> outcome;
    Timer timer = clock->schedule(limit, [outcome, stop, label] {
        if (outcome.fail(TimedOut(label)))
            stop.cancel();
    });
    auto callerRegistration = caller.onCancel([outcome, stop] {
        if (outcome.fail(Cancelled()))
            stop.cancel();
    });
    detail::settle(std::move(operation), outcome);
    if constexpr (std::is_void_v<T>)
        co_await outcome;
    else
        co_return co_await outcome;
}

} // namespace korvel
