// The start of the background services, the check of the sources the cards read, and the
// to-do refresh that pushes the to-do cards again when reminders change.

#include "TessiroKorvel/app/AppModel.h"

#include "TessiroKorvel/app/TextTrim.h"
#include "TessiroKorvel/model/ChannelView.h"
#include "platform/Async.h"

#include <QPointer>

namespace korvel {

namespace {

bool anyScreenOn(const DashSettings& settings)
{
    return settings.anyFrameScreenOn() || settings.anyAppleTVScreenOn();
}

} // namespace

void AppModel::startServices()
{
    m_servicesStarted = true;
    startScheduler();
    startLater([this] { askForAccess(); });
    disconnect(m_storeObserver);
    m_storeObserver = connect(&calendars(), &CalendarService::storeChanged, this, [this] {
        // Calendar changes come this way too; their refresh finds no to-do to push.
        scheduleTodoRefresh(remindersReason, remindersRefreshDelay);
    });
}

QCoro::Task<bool> AppModel::requestMissingAccess()
{
    // There is no permission dialogue to show here: asking means checking that the calendar
    // store answers. The Pictures folder that stands for the photo library needs no asking.
    QPointer<AppModel> guard(this);
    std::shared_ptr<CalendarService> service = m_collaborators.calendars;
    bool asked = false;
    if (!m_settings.calendarIDs.empty() && service->eventAccess() == CalendarService::Access::notDetermined) {
        asked = true;
        co_await service->requestEventAccess();
        if (!guard)
            co_return asked;
    }
    if (!m_settings.todoListIDs.empty() && service->reminderAccess() == CalendarService::Access::notDetermined) {
        asked = true;
        co_await service->requestReminderAccess();
    }
    co_return asked;
}

QCoro::Task<> AppModel::askForAccess()
{
    QPointer<AppModel> guard(this);
    const bool asked = co_await requestMissingAccess();
    if (!guard || !asked)
        co_return;
    ++m_accessEpoch;
    emit accessEpochChanged();
    if (!missingAccess(m_settings).isEmpty() || !m_settings.autoPush || !anyScreenOn(m_settings))
        co_return;
    const CancelToken stop = m_lifetime;
    std::shared_ptr<Clock> clock = m_collaborators.clock;
    while (m_pushing) {
        try {
            co_await sleep(clock, accessWaitStep, stop);
        } catch (...) {
            co_return;
        }
        if (!guard)
            co_return;
    }
    co_await update(accessReason);
}

void AppModel::scheduleTodoRefresh(const QString& reason, std::chrono::milliseconds delay)
{
    if (!anyScreenOn(m_settings))
        return;
    // A burst of changes leads to one refresh, the delay after the last of them.
    if (m_todoRefresh)
        m_todoRefresh->cancel();
    m_todoRefresh = m_lifetime.child();
    refreshTodoScreens(delay, reason, *m_todoRefresh);
}

QCoro::Task<> AppModel::refreshTodoScreens(std::chrono::milliseconds delay, QString reason, CancelToken cancel)
{
    QPointer<AppModel> guard(this);
    std::shared_ptr<Clock> clock = m_collaborators.clock;
    try {
        co_await sleep(clock, delay, cancel);
    } catch (...) {
        co_return; // a newer refresh took over, or the model is gone
    }
    if (!guard || cancel.isCancelled())
        co_return;
    const std::vector<TodoItem> todos = co_await fetchTodos();
    if (!guard)
        co_return;
    const QString signature = todoSignature(todos);

    const std::vector<Screen> screens = m_settings.screens;
    for (const Screen& screen : screens) {
        if (!isActive(screen))
            continue;
        std::optional<Channel> channel = channelTaken(screen);
        if (!channel)
            channel = channelScheduled(screen, now());
        if (!channel || channel->kind.kindCase() != Channel::Kind::Case::dashboard)
            continue;
        const DashSettings seen = seenThroughChannel(m_settings, *channel);
        std::vector<CardKind> kept;
        for (CardKind kind : seen.activeCardKinds()) {
            // A glance kind shows the face of the deck card at its place; the rest the channel's face.
            const std::optional<int> position = kind.isGlance() ? kind.positionInGroup() : std::nullopt;
            const GlanceFace& face = position && std::size_t(*position) <= seen.deck.size()
                ? seen.deck[std::size_t(*position) - 1].face
                : seen.face;
            if (face.showsTodos())
                kept.push_back(kind);
        }
        if (kept.empty())
            continue;
        if (screenState(screen.id).todoSignature == signature)
            continue;
        while (m_pushing) {
            try {
                co_await sleep(clock, todoWaitStep, cancel);
            } catch (...) {
                co_return;
            }
            if (!guard)
                co_return;
        }
        co_await updateScreen(screen.id, kept, reason);
        if (!guard)
            co_return;
    }
}

QCoro::Task<std::vector<TodoItem>> AppModel::fetchTodos()
{
    QPointer<AppModel> guard(this);
    std::shared_ptr<CalendarService> service = m_collaborators.calendars;
    std::vector<TodoItem> todos = co_await service->openReminders(m_settings.todoListIDs);
    if (!guard || !m_settings.showAssignees)
        co_return todos;
    std::vector<TodoPerson> named;
    for (const TodoPerson& person : m_settings.people) {
        if (!trimmedSpacesAndTabs(person.name).isEmpty())
            named.push_back(person);
    }
    co_return tagTodoAssignees(named, todos);
}

QString AppModel::todoCardTitle() const
{
    if (m_settings.todoListIDs.size() == 1) {
        for (const CalendarService::CalendarInfo& list : calendars().reminderLists()) {
            if (list.id == m_settings.todoListIDs.front())
                return list.title;
        }
    }
    return QStringLiteral("To do");
}

void AppModel::screenStateAfterPush(
    ScreenState& screenState, const std::vector<CardKind>& kinds, const DashSnapshot& snapshot, QString summary)
{
    if (std::any_of(kinds.begin(), kinds.end(), [](CardKind k) { return k == CardKind::todo || k.isGlance(); }))
        screenState.todoSignature = todoSignature(snapshot.todos);
    screenState.lastSuccess = screenState.lastAttempt;
    screenState.lastSummary = std::move(summary);
    screenState.lastError.reset();
}

} // namespace korvel
