/*
 * Runs two command-line checks against live sources. `ics` fetches one feed through ICSFeed for a
 * nine-day window and prints its events sorted by start. `assignees` prints the configured people,
 * asks the data server for access when nobody has asked yet, then reads the chosen to-do lists and
 * prints how many open to-dos each assignee has. Both write only through the print callback and
 * finish with an exit status.
 */
#include "TessiroKorvel/sources/CalendarCommands.h"

#include "TessiroKorvel/model/TodoPerson.h"
#include "TessiroKorvel/sources/SourceFailure.h"

#include <algorithm>
#include <map>

namespace korvel {

namespace {

// Nine days in seconds (9 × 86400), the length of the window `ics` reads from the start of today.
constexpr double nineDays = 777600;

} // namespace

CalendarCommands::CalendarCommands(
    ICSFeed::Get get, std::shared_ptr<EdsCalendarService> calendars, LocalCalendar calendar, Print print, Now now)
    : m_get(std::move(get))
    , m_calendars(std::move(calendars))
    , m_calendar(std::move(calendar))
    , m_print(std::move(print))
    , m_now(std::move(now))
{
}

QCoro::Task<int> CalendarCommands::ics(QStringList words)
{
    if (words.size() < 2) {
        m_print(QStringLiteral("ics URL"));
        co_return 2;
    }
    // The name is fixed; only the URL comes from the command's words.
    ICSSubscription subscription;
    subscription.name = QStringLiteral("test");
    subscription.url = words[1];
    const Moment from = m_calendar.startOfDay(m_now());
    // Copied before the co_await, so the lines run after resumption use only the coroutine's own
    // values and read no members through this.
    const LocalCalendar calendar = m_calendar;
    const Print print = m_print;
    std::vector<DashEvent> events;
    try {
        events = co_await ICSFeed::subscriptionEvents(m_get, subscription, from, from.plusSeconds(nineDays));
    } catch (const SourceFailure& failure) {
        print(QStringLiteral("error: ") + failure.description());
        co_return 1;
    }
    // Stable, so events with equal starts keep the feed's order.
    std::stable_sort(
        events.begin(), events.end(), [](const DashEvent& a, const DashEvent& b) { return a.start < b.start; });
    for (const DashEvent& event : events) {
        print(calendar.format(event.start, QStringLiteral("EEEMMMdjmm")) + QStringLiteral("  ")
            + (event.isAllDay ? QStringLiteral("all-day ") : QString()) + event.title);
    }
    print(QString::number(events.size()) + QStringLiteral(" event(s)"));
    co_return 0;
}

QCoro::Task<int> CalendarCommands::assignees(DashSettings settings)
{
    const Print print = m_print;
    const std::shared_ptr<EdsCalendarService> calendars = m_calendars;
    QStringList names;
    // Names that trim to nothing are left out of the printed list.
    for (const TodoPerson& person : settings.people) {
        const QString name = person.name.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    if (names.isEmpty())
        print(QStringLiteral("no people set (Sources \u203A To-do \u203A People, or configure --people)"));
    else
        print(QStringLiteral("people: ") + names.join(QStringLiteral(", ")));

    // Here access means the data server answered; nobody is asked, so finding out is no request.
    if (calendars->reminderAccess() == EdsCalendarService::Access::notDetermined)
        co_await calendars->requestReminderAccess();
    // A request that failed leaves the access denied, so this also covers a data server that
    // didn't answer; it still exits with 0.
    if (calendars->reminderAccess() != EdsCalendarService::Access::granted) {
        print(QStringLiteral("no Reminders access in this process, so to-dos weren't read"));
        co_return 0;
    }
    std::vector<TodoItem> todos = co_await calendars->openReminders(settings.todoListIDs);
    if (settings.showAssignees)
        todos = tagTodoAssignees(settings.people, todos);

    std::map<QString, int> counts; // QString's order: UTF-16 code units, so "(nobody)" before letters
    for (const TodoItem& todo : todos)
        ++counts[todo.assignee.value_or(QStringLiteral("(nobody)"))];
    QStringList texts;
    for (const auto& [name, count] : counts)
        texts << name + u' ' + QString::number(count);
    print(QString::number(todos.size()) + QStringLiteral(" open to-do(s): ") + texts.join(QStringLiteral(", ")));
    co_return 0;
}

} // namespace korvel
