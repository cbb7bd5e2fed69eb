/*
 * Copies of a token share one State holding the flag and id-keyed callbacks. A Registration keeps
 * a weak link and erases its callback when dropped. A child token hooks onto its parent through
 * such a registration kept in its own State.
 */
#include "CancelToken.h"

#include "AsyncErrors.h"

namespace korvel {

struct CancelToken::State
{
    bool cancelled = false;
    int nextId = 0;
    std::map<int, std::function<void()>> callbacks;
    // Held in the child's State, so once the last copy of the child is gone, its callback leaves
    // the parent's map.
    Registration parentLink; // keeps a child linked to its parent
};

struct CancelToken::Registration::Link
{
    std::weak_ptr<CancelToken::State> state;
    int id = 0;
};

CancelToken::Registration::Registration(Registration&& other) noexcept = default;
CancelToken::Registration& CancelToken::Registration::operator=(Registration&& other) noexcept = default;

CancelToken::Registration::~Registration()
{
    if (!m_link)
        return;
    // The weak link lets a registration outlive its token; when the State is gone there is nothing
    // to erase.
    if (auto state = m_link->state.lock())
        state->callbacks.erase(m_link->id);
}

CancelToken::CancelToken()
    : m_state(std::make_shared<State>())
{
}

void CancelToken::cancel() const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    // A callback may register or drop others; run a detached copy.
    auto callbacks = std::exchange(m_state->callbacks, {});
    for (auto& [id, callback] : callbacks)
        callback();
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

void CancelToken::throwIfCancelled() const
{
    if (m_state->cancelled)
        throw Cancelled();
}

CancelToken::Registration CancelToken::onCancel(std::function<void()> callback) const
{
    Registration registration;
    // Already cancelled: the callback runs now and the returned registration is empty.
    if (m_state->cancelled) {
        callback();
        return registration;
    }
    const int id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    registration.m_link = std::make_unique<Registration::Link>(Registration::Link { m_state, id });
    return registration;
}

CancelToken CancelToken::child() const
{
    CancelToken child;
    std::weak_ptr<State> weakChild = child.m_state;
    // The capture is weak so that the parent does not keep the child alive.
    child.m_state->parentLink = onCancel([weakChild] {
        if (auto state = weakChild.lock()) {
            CancelToken token;
            token.m_state = state;
            token.cancel();
        }
    });
    return child;
}

} // namespace korvel
