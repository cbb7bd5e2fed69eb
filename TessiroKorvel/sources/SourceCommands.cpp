/*
 * Runs the two command-line source checks as coroutines. icsCommand reads one feed for nine days
 * from the start of today, sorts the events by start and prints one line each, then the count.
 * assigneesCommand prints the trimmed people names, then asks for reminder access if it is
 * undetermined, and counts the open to-dos by assignee only once access is granted. Both write
 * only to `out`, flush after each section, and return the exit status.
 */
#include "TessiroKorvel/sources/SourceCommands.h"

#include "TessiroKorvel/model/TodoPerson.h"
#include "TessiroKorvel/sources/SourceFailure.h"

#include <algorithm>
#include <map>

namespace korvel {

namespace {

// Nine days in seconds, 9 × 86,400 = 777,600, added to the start of today for the end of the
// feed's window.
constexpr double nineDays = 777600;

} // namespace

QCoro::Task<int> icsCommand(ICSFeed::Get get, LocalCalendar calendar, Moment now, QStringList words, QTextStream& out)
{
    // Fewer than two words means no URL follows the command word, so the usage line is printed and
    // the status is 2.
    if (words.size() < 2) {
        out << "ics URL\n" << Qt::flush;
        co_return 2;
    }
    ICSSubscription subscription;
    subscription.name = QStringLiteral("test");
    subscription.url = words[1];
    const Moment from = calendar.startOfDay(now);
    std::vector<DashEvent> events;
    // Only a SourceFailure becomes status 1 with its description; any other exception leaves the
    // task.
    try {
        events = co_await ICSFeed::subscriptionEvents(std::move(get), subscription, from, from.plusSeconds(nineDays));
    } catch (const SourceFailure& failure) {
        out << "error: " << failure.description() << "\n" << Qt::flush;
        co_return 1;
    }
    // A stable sort keeps the feed's own order among events that start at the same moment.
    std::stable_sort(
        events.begin(), events.end(), [](const DashEvent& a, const DashEvent& b) { return a.start < b.start; });
    for (const DashEvent& event : events) {
        out << calendar.format(event.start, QStringLiteral("EEEMMMdjmm")) << "  " << (event.isAllDay ? "all-day " : "")
            << event.title << "\n";
    }
    out << events.size() << " event(s)\n" << Qt::flush;
    co_return 0;
}

QCoro::Task<int> assigneesCommand(DashSettings settings, EdsCalendarService& calendars, QTextStream& out)
{
    QStringList names;
    for (const TodoPerson& person : settings.people) {
        const QString name = person.name.trimmed();
        // A name that is blank after trimming is left out, so people with only spaces don't count
        // as set.
        if (!name.isEmpty())
            names << name;
    }
    if (names.isEmpty())
        out << "no people set (Sources \u203A To-do \u203A People, or configure --people)\n";
    else
        out << "people: " << names.join(QStringLiteral(", ")) << "\n";
    out << Qt::flush;

    // Here access means the data server answered; nobody is asked, so finding out is no request.
    if (calendars.reminderAccess() == EdsCalendarService::Access::notDetermined)
        co_await calendars.requestReminderAccess();
    // A refusal, or any answer other than granted after asking, prints a note and still ends with
    // 0.
    if (calendars.reminderAccess() != EdsCalendarService::Access::granted) {
        out << "no Reminders access in this process, so to-dos weren't read\n" << Qt::flush;
        co_return 0;
    }
    std::vector<TodoItem> todos = co_await calendars.openReminders(settings.todoListIDs);
    // Assignees are tagged only when the settings show them; otherwise each to-do keeps the
    // assignee it was read with.
    if (settings.showAssignees)
        todos = tagTodoAssignees(settings.people, todos);

    std::map<QString, int> counts; // QString's order: UTF-16 code units, so "(nobody)" before letters
    for (const TodoItem& todo : todos)
        ++counts[todo.assignee.value_or(QStringLiteral("(nobody)"))];
    QStringList texts;
    for (const auto& [name, count] : counts)
        texts << name + u' ' + QString::number(count);
    out << todos.size() << " open to-do(s): " << texts.join(QStringLiteral(", ")) << "\n" << Qt::flush;
    co_return 0;
}

} // namespace korvel
