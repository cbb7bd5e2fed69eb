#pragma once

// First, so that moc reads QCoro's guarded view of <coroutine> rather than <concepts> itself.
#include <qcoro/qcorotask.h>

#include "platform/Completion.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace korvel {

// Runs asynchronous operations strictly one after another, in the order they were handed in,
// each caller getting its own operation's value or error. Main thread only. The gate sets no
// time limits: a stuck operation holds up every later one, so callers bound their own.
class SerialGate
{
public:
    // Queues `op` (a callable returning a QCoro::Task) behind every operation queued before it.
    // The operation runs even when the caller stops waiting for it.
    template <class Op> auto run(Op op) -> std::invoke_result_t<Op&>;

private:
    struct FinishOnExit
    {
        Completion<> done;
        ~FinishOnExit() { done.resolve(); }
    };

    // Settled once the most recently queued operation has ended, whatever its outcome.
    std::optional<Completion<>> m_tail;
};

template <class Op> auto SerialGate::run(Op op) -> std::invoke_result_t<Op&>
{
    // Swapping the tail happens before the first suspension, so the call order is the start order.
    std::optional<Completion<>> previous = std::exchange(m_tail, Completion<>());
    FinishOnExit finish { *m_tail };
    // From here on the gate itself may be gone; only the shared completions are touched.
    if (previous)
        co_await *previous;
    co_return co_await op();
}

} // namespace korvel
