#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvel {

namespace detail {
// Resumes the coroutine from the event loop rather than from inside whatever
// signal settled it, so a resumed task may close or delete the sender safely.
void postResume(std::coroutine_handle<> handle);
} // namespace detail

// A result that arrives later, awaited by at most one coroutine. The first
// settle wins; later ones are ignored and report false. Copies share one state.
template <typename T = void> class Completion
{
    using Stored = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    struct State
    {
        bool done = false;
        Stored value {};
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

public:
    bool isDone() const { return m_state->done; }

    template <typename U = T>
    requires(!std::is_void_v<U>) bool resolve(U value) const
    {
        if (m_state->done)
            return false;
        m_state->value.emplace(std::move(value));
        finish();
        return true;
    }

    bool resolve() const requires std::is_void_v<T>
    {
        if (m_state->done)
            return false;
        m_state->value = true;
        finish();
        return true;
    }

    bool fail(std::exception_ptr error) const
    {
        if (m_state->done)
            return false;
        m_state->error = std::move(error);
        finish();
        return true;
    }

    template <typename E> bool fail(E error) const { return fail(std::make_exception_ptr(std::move(error))); }

    auto operator co_await() const
    {
        struct Awaiter
        {
            std::shared_ptr<State> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
            T await_resume()
            {
                if (state->error)
                    std::rethrow_exception(state->error);
                if constexpr (!std::is_void_v<T>)
                    return std::move(*state->value);
            }
        };
        return Awaiter { m_state };
    }

private:
    void finish() const
    {
        m_state->done = true;
        if (auto waiter = std::exchange(m_state->waiter, nullptr))
            detail::postResume(waiter);
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace korvel
