#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

namespace korvel {

// How an awaited operation ended: its value, or the exception it threw. Lets a
// caller look at a failure after the `co_await` instead of inside a catch
// block, where it may not await again.
template <typename T> struct Outcome
{
    // Set on success (true for a void operation).
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr error;

    bool failed() const { return error != nullptr; }

    // The failure when it is an E; none when the operation succeeded or failed otherwise.
    template <typename E> std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }

    // Throws the failure again unless it is one of the errors the caller expects and handles.
    template <typename... Expected> void rethrowUnless() const
    {
        if (error && !(errorAs<Expected>() || ...))
            std::rethrow_exception(error);
    }

    // The value, or the failure thrown again.
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*value);
    }
};

// Awaits `operation` and hands back how it ended; never throws.
template <typename T> QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> operation)
{
    Outcome<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation;
            outcome.value = true;
        } else {
            outcome.value.emplace(co_await operation);
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace korvel
