/*
 * Adapts the shared calendar store service to the model's calendar interface. Access states are
 * translated one to one, list records are copied into the model's own type, and asynchronous
 * requests are forwarded. Each coroutine copies the shared pointer before it suspends, so the
 * store stays alive across the await. The store's change signal is relayed, and watching starts
 * lazily the first time anything connects to storeChanged.
 */
#include "TessiroKorvel/shell/DesktopCalendars.h"

#include <QMetaMethod>

namespace korvel {

namespace {

// Maps each store access state to the model's state of the same name; the trailing return covers a
// value outside the enumerators, which is treated as denied.
CalendarService::Access access(EdsCalendarService::Access access)
{
    switch (access) {
    case EdsCalendarService::Access::notDetermined:
        return CalendarService::Access::notDetermined;
    case EdsCalendarService::Access::denied:
        return CalendarService::Access::denied;
    case EdsCalendarService::Access::granted:
        return CalendarService::Access::granted;
    }
    return CalendarService::Access::denied;
}

} // namespace

DesktopCalendars::DesktopCalendars(std::shared_ptr<EdsCalendarService> store, QObject* parent)
    : CalendarService(parent)
    , m_store(std::move(store))
{
    // Relays the store's notice straight through. Here this object is the receiver, so making this
    // connection does not call this class's connectNotify.
    connect(m_store.get(), &EdsCalendarService::storeChanged, this, &CalendarService::storeChanged);
}

CalendarService::Access DesktopCalendars::eventAccess() const
{
    return access(m_store->eventAccess());
}

CalendarService::Access DesktopCalendars::reminderAccess() const
{
    return access(m_store->reminderAccess());
}

QCoro::Task<bool> DesktopCalendars::requestEventAccess()
{
    // The store outlives this call even when the model lets go of the service meanwhile.
    const std::shared_ptr<EdsCalendarService> store = m_store;
    co_return co_await store->requestEventAccess();
}

QCoro::Task<bool> DesktopCalendars::requestReminderAccess()
{
    // Same local copy as for event access, keeping the store alive until the request resolves.
    const std::shared_ptr<EdsCalendarService> store = m_store;
    co_return co_await store->requestReminderAccess();
}

std::vector<CalendarService::CalendarInfo> DesktopCalendars::reminderLists() const
{
    std::vector<CalendarInfo> lists;
    for (const EdsCalendarService::CalendarInfo& list : m_store->reminderLists())
        lists.push_back(CalendarInfo { list.id, list.title, list.account, list.colorHex });
    return lists;
}

QCoro::Task<std::vector<TodoItem>> DesktopCalendars::openReminders(std::vector<QString> listIDs)
{
    // The local copy keeps the store alive across the suspension.
    const std::shared_ptr<EdsCalendarService> store = m_store;
    co_return co_await store->openReminders(std::move(listIDs));
}

void DesktopCalendars::connectNotify(const QMetaMethod& signal)
{
    // Starts watching only once, on the first connection to storeChanged; connections to other
    // signals and later ones to storeChanged return here.
    if (m_watching || signal != QMetaMethod::fromSignal(&CalendarService::storeChanged))
        return;
    m_watching = true;
    // Carries on by itself; until the store has answered an access request it watches
    // nothing, and starts once it has.
    m_store->startWatching();
}

} // namespace korvel
