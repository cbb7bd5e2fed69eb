/*
 * sleep settles one Completion from either a clock timer or a cancel callback; both are dropped
 * once the coroutine ends.
 */
#include "Async.h"

namespace korvel {

QCoro::Task<> sleep(std::shared_ptr<Clock> clock, std::chrono::milliseconds duration, CancelToken cancel)
{
    cancel.throwIfCancelled();
    Completion<> done;
    Timer timer = clock->schedule(duration, [done] { done.resolve(); });
    auto registration = cancel.onCancel([done] { done.fail(Cancelled()); });
    co_await done;
}

} // namespace korvel
