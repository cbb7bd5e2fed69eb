#pragma once

#include <functional>
#include <map>
#include <memory>

namespace korvel {

// A shared flag that asks running work to stop. Work registers what to close
// (a socket, a timer) so that a waiting coroutine ends promptly.
class CancelToken
{
public:
    // Removes its callback when dropped.
    class Registration
    {
    public:
        Registration() = default;
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        ~Registration();

    private:
        friend class CancelToken;
        struct Link;
        std::unique_ptr<Link> m_link;
    };

    CancelToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws korvel::Cancelled when cancelled.
    void throwIfCancelled() const;
    // Runs `callback` once when the token is cancelled; at once when it already is.
    [[nodiscard]] Registration onCancel(std::function<void()> callback) const;
    // A token that is cancelled with this one, and can also be cancelled on its own.
    CancelToken child() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace korvel
