#pragma once

#include "frametv/FrameError.h"
#include "platform/Async.h"

namespace vantrel {

// Races `operation` against `limit`; when the limit wins, fails at once with
// FrameError::timeout(label) and cancels `stop`, which the caller has tied to
// closing whatever the operation waits on (its socket).
template <typename T>
QCoro::Task<T> withTimeout(std::shared_ptr<korvel::Clock> clock, std::chrono::milliseconds limit, QString label,
    QCoro::Task<T> operation, korvel::CancelToken stop = {})
{
    std::optional<FrameError> expired;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await korvel::withTimeout(std::move(clock), limit, label, std::move(operation), stop);
            co_return;
        } else {
            co_return co_await korvel::withTimeout(std::move(clock), limit, label, std::move(operation), stop);
        }
    } catch (const korvel::TimedOut& timedOut) {
        expired = FrameError::timeout(timedOut.label());
    }
    throw *expired;
}

} // namespace vantrel
