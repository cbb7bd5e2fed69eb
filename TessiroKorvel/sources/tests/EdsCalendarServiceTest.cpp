// The calendar service against a real Evolution Data Server on a private bus: the test
// fills a local calendar and task list through libecal, as any other program would, and
// reads them back through the service.
#include "TessiroKorvel/sources/EdsCalendarService.h"
#include "TessiroKorvel/model/TodoPerson.h"
#include "TessiroKorvel/sources/CalendarCommands.h"
#include "TessiroKorvel/sources/testing/LocalCalendarStore.h"
#include "TessiroKorvel/sources/testing/PrivateDataServer.h"
#include "platform/testing/RunTask.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Parses an ISO 8601 text such as "2026-03-09T16:00:00Z" with Qt's ISODate reader and wraps it as
// a Moment, so expected instants can be written as plain UTC strings.
Moment utc(const char* iso)
{
    return Moment::fromDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

// Each test gets a fresh store, two empty source ids and a service that reads in Berlin time;
// fill() has to run before the service is asked for anything.
class EdsCalendarServiceTest : public ::testing::Test
{
protected:
    // Every test needs the private data server, and a failed assertion here stops the test before
    // the fixture's store is touched.
    void SetUp() override { ASSERT_TRUE(privateDataServerRuns()); }

    // A family calendar with a timed, an all-day, a weekly and a cancelled event, and a
    // task list with two tagged to-dos, one untagged and one done.
    void fill()
    {
        // Family, made with false, is expected among event calendars, and Chores, made with true,
        // only among reminder lists.
        family = store.addSource("Family", "#3366cc", false);
        // The twelve-digit colour is expected back from the service in six-digit form as #7F7F7F.
        chores = store.addSource("Chores", "#800080008000", true);
        // The summary carries surrounding spaces and an escaped line break, and the location
        // carries spaces; the service is expected to trim them to "Dentist" and "Main St".
        store.add(family,
            "BEGIN:VEVENT\nUID:dentist\nSUMMARY:  Dentist \\n\nLOCATION: Main St \n"
            "DTSTART;TZID=Europe/Berlin:20260310T143000\nDTEND;TZID=Europe/Berlin:20260310T153000\nEND:VEVENT\n");
        store.add(family,
            "BEGIN:VEVENT\nUID:holiday\nSUMMARY:Holiday\nDTSTART;VALUE=DATE:20260329\n"
            "DTEND;VALUE=DATE:20260330\nEND:VEVENT\n");
        // COUNT=3 yields the three Monday occurrences on 9, 16 and 23 March that the first test
        // expects.
        store.add(family,
            "BEGIN:VEVENT\nUID:swim\nSUMMARY:Swim\nDTSTART;TZID=Europe/Berlin:20260309T170000\n"
            "DTEND;TZID=Europe/Berlin:20260309T180000\nRRULE:FREQ=WEEKLY;COUNT=3\nEND:VEVENT\n");
        // Cancelled, so it appears nowhere among the listed events.
        store.add(family,
            "BEGIN:VEVENT\nUID:gone\nSUMMARY:Gone\nSTATUS:CANCELLED\nDTSTART;TZID=Europe/Berlin:20260311T090000\n"
            "DTEND;TZID=Europe/Berlin:20260311T100000\nEND:VEVENT\n");
        store.add(chores, "BEGIN:VTODO\nUID:water\nSUMMARY:Water plants\nCREATED:20260101T000000Z\nEND:VTODO\n");
        store.add(chores,
            "BEGIN:VTODO\nUID:grandma\nSUMMARY:Ann: Call grandma\nDUE;TZID=Europe/Berlin:20260312T140000\n"
            "PRIORITY:5\nEND:VTODO\n");
        store.add(
            chores, "BEGIN:VTODO\nUID:milk\nSUMMARY:Ann: Buy milk \nDUE;VALUE=DATE:20260312\nPRIORITY:1\nEND:VTODO\n");
        // Completed, so openReminders leaves it out and only three to-dos come back.
        store.add(chores,
            "BEGIN:VTODO\nUID:done\nSUMMARY:Ann: Done\nSTATUS:COMPLETED\nCOMPLETED:20260301T100000Z\nEND:VTODO\n");
    }

    // Declared before service, so the store is built first and destroyed last.
    LocalCalendarStore store;
    QString family;
    QString chores;
    // Berlin is the zone that turns the all-day and local dates into the 23:00 and 22:00 UTC
    // instants the tests expect.
    EdsCalendarService service { systemClock(),
        LocalCalendar(QStringLiteral("Europe/Berlin"), QStringLiteral("en_US")) };
};

TEST_F(EdsCalendarServiceTest, ListsAndReadsCalendarsAndTodos)
{
    fill();
    // Before any access request, access reads notDetermined and no calendars are listed.
    EXPECT_EQ(service.eventAccess(), EdsCalendarService::Access::notDetermined);
    EXPECT_TRUE(service.eventCalendars().empty());
    // Only event access is requested, yet reminder access is then expected to read granted as
    // well.
    ASSERT_TRUE(runTask(service.requestEventAccess(), 60s));
    EXPECT_EQ(service.reminderAccess(), EdsCalendarService::Access::granted);

    const auto calendars = service.eventCalendars();
    // Looked up by id rather than by position, because the private server may list other sources
    // too.
    const auto familyInfo = std::find_if(calendars.begin(), calendars.end(), [&](auto& c) { return c.id == family; });
    ASSERT_NE(familyInfo, calendars.end());
    // The lowercase colour given at creation is expected back uppercase.
    EXPECT_EQ(*familyInfo,
        (EdsCalendarService::CalendarInfo {
            family, QStringLiteral("Family"), QStringLiteral("On This Computer"), QStringLiteral("#3366CC") }));
    const auto lists = service.reminderLists();
    const auto choresInfo = std::find_if(lists.begin(), lists.end(), [&](auto& c) { return c.id == chores; });
    ASSERT_NE(choresInfo, lists.end());
    EXPECT_EQ(choresInfo->colorHex, QStringLiteral("#7F7F7F"));
    EXPECT_TRUE(std::none_of(calendars.begin(), calendars.end(), [&](auto& c) { return c.id == chores; }));

    // The unknown calendar id is expected to be skipped without failing the call; the window from
    // 9 to 31 March holds all three swim occurrences and the holiday.
    std::vector<DashEvent> events = runTask(service.events(utc("2026-03-09T00:00:00Z"), utc("2026-03-31T00:00:00Z"),
                                                { family, QStringLiteral("no-such-calendar") }, { family }),
        60s);
    // Sorted by start so the comparison does not depend on the order the service returns events
    // in.
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.start < b.start; });
    struct Expected
    {
        const char* id;
        const char* title;
        const char* start;
        const char* end;
        bool allDay;
    };
    // Each id is the UID, '@' and a number equal to the occurrence start in Unix seconds:
    // 1773072000 is 2026-03-09T16:00Z, that is 17:00 in Berlin at +01:00.
    const std::vector<Expected> expected {
        { "swim@1773072000.0", "Swim", "2026-03-09T16:00:00Z", "2026-03-09T17:00:00Z", false },
        { "dentist@1773149400.0", "Dentist", "2026-03-10T13:30:00Z", "2026-03-10T14:30:00Z", false },
        { "swim@1773676800.0", "Swim", "2026-03-16T16:00:00Z", "2026-03-16T17:00:00Z", false },
        { "swim@1774281600.0", "Swim", "2026-03-23T16:00:00Z", "2026-03-23T17:00:00Z", false },
        // 29 March has 23 hours in Berlin: the day runs from 00:00 +01:00 to 00:00 +02:00.
        { "holiday@1774738800.0", "Holiday", "2026-03-28T23:00:00Z", "2026-03-29T22:00:00Z", true },
    };
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(events[i].id, QString::fromLatin1(expected[i].id));
        EXPECT_EQ(events[i].title, QString::fromLatin1(expected[i].title));
        EXPECT_EQ(events[i].start, utc(expected[i].start));
        EXPECT_EQ(events[i].end, utc(expected[i].end));
        EXPECT_EQ(events[i].isAllDay, expected[i].allDay);
        EXPECT_EQ(events[i].colorHex, QStringLiteral("#3366CC"));
        EXPECT_TRUE(events[i].busyOnly);
        EXPECT_EQ(events[i].calendar, QStringLiteral("Family"));
        EXPECT_EQ(events[i].category, QString());
    }
    // After sorting, events[1] is the dentist appointment.
    EXPECT_EQ(events[1].location, QStringLiteral("Main St"));

    const std::vector<TodoItem> todos = runTask(service.openReminders({ chores }), 60s);
    std::vector<QString> titles;
    for (const TodoItem& todo : todos)
        titles.push_back(todo.title);
    // Dated to-dos come before the undated one, the earlier due first, and the completed one is
    // absent.
    EXPECT_EQ(titles,
        (std::vector<QString> {
            QStringLiteral("Ann: Buy milk"), QStringLiteral("Ann: Call grandma"), QStringLiteral("Water plants") }));
    ASSERT_EQ(todos.size(), 3u);
    // An all-day due of 12 March is Berlin midnight, 2026-03-11T23:00Z, marked by dueHasTime being
    // false.
    EXPECT_EQ(todos[0].due, utc("2026-03-11T23:00:00Z"));
    EXPECT_FALSE(todos[0].dueHasTime);
    EXPECT_EQ(todos[0].priority, 1);
    EXPECT_EQ(todos[1].due, utc("2026-03-12T13:00:00Z"));
    EXPECT_TRUE(todos[1].dueHasTime);
    EXPECT_FALSE(todos[2].due);
    EXPECT_EQ(todos[2].listName, QStringLiteral("Chores"));
    EXPECT_EQ(todos[2].colorHex, QStringLiteral("#7F7F7F"));

    // People come from the "Name: " prefix.
    TodoPerson ann;
    ann.name = QStringLiteral("Ann");
    ann.colorHex = QStringLiteral("#FF0000");
    // The "Ann: " prefix is matched to the person named Ann, who becomes the assignee while the
    // prefix leaves the title; "Water plants" has no prefix and gets no assignee.
    const std::vector<TodoItem> tagged = tagTodoAssignees({ ann }, todos);
    EXPECT_EQ(tagged[0].assignee, QStringLiteral("Ann"));
    EXPECT_EQ(tagged[0].title, QStringLiteral("Buy milk"));
    EXPECT_EQ(tagged[1].assignee, QStringLiteral("Ann"));
    EXPECT_FALSE(tagged[2].assignee);
}

// Runs the assignees command three times over the same store with different people and display
// settings, comparing what it prints.
TEST_F(EdsCalendarServiceTest, AssigneesCommandCountsOpenTodosByPerson)
{
    fill();
    TodoPerson ann;
    // The padded name is expected to print as "Ann", and the blank person is left out of the list.
    ann.name = QStringLiteral(" Ann ");
    TodoPerson blank;
    blank.name = QStringLiteral("  ");
    struct Row
    {
        const char* name;
        std::vector<TodoPerson> people;
        bool showAssignees;
        const char* printed;
    };
    // In "shown", the two "Ann: " to-dos count for Ann and "Water plants" for nobody; with
    // assignees hidden or no people set, all three count for nobody.
    const Row rows[] {
        { "shown", { ann, blank }, true, "people: Ann\n3 open to-do(s): (nobody) 1, Ann 2\n" },
        { "hidden", { ann }, false, "people: Ann\n3 open to-do(s): (nobody) 3\n" },
        { "nobody", {}, true,
            "no people set (Sources \u203A To-do \u203A People, or configure --people)\n"
            "3 open to-do(s): (nobody) 3\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashSettings settings;
        settings.people = row.people;
        settings.showAssignees = row.showAssignees;
        settings.todoListIDs = { chores };
        // printed gathers each line the command emits with a newline appended; the service goes in
        // through the aliasing shared_ptr constructor with an empty owner, so dropping commands
        // never deletes it.
        QString printed;
        // The fixture owns the service.
        CalendarCommands commands({}, std::shared_ptr<EdsCalendarService>(std::shared_ptr<void>(), &service),
            LocalCalendar(), [&](const QString& line) { printed += line + u'\n'; });
        EXPECT_EQ(runTask(commands.assignees(settings), 60s), 0);
        EXPECT_EQ(printed, QString::fromUtf8(row.printed));
    }
}

// Reads and renames a to-do by its UID, and checks that an event's UID is refused on both paths.
TEST_F(EdsCalendarServiceTest, ReadsAndRenamesOneTodo)
{
    fill();
    ASSERT_TRUE(runTask(service.requestReminderAccess(), 60s));
    EXPECT_EQ(runTask(service.reminderTitle(QStringLiteral("milk")), 60s), QStringLiteral("Ann: Buy milk"));
    // "dentist" is an event, not a to-do, so no title comes back.
    EXPECT_FALSE(runTask(service.reminderTitle(QStringLiteral("dentist")), 60s));
    EXPECT_TRUE(runTask(service.renameReminder(QStringLiteral("milk"), QStringLiteral("Bob: Buy milk")), 60s));
    EXPECT_EQ(store.summary(chores, "milk"), QStringLiteral("Bob: Buy milk"));
    EXPECT_FALSE(runTask(service.renameReminder(QStringLiteral("dentist"), QStringLiteral("x")), 60s));
    // The stored summary still holds its padding, hence trimmed(); the refused rename left it
    // unchanged.
    EXPECT_EQ(store.summary(family, "dentist").trimmed(), QStringLiteral("Dentist"));
}

// Checks that storeChanged fires for edits made directly in the store, and not for what the store
// held when watching began.
TEST_F(EdsCalendarServiceTest, ChangesMadeElsewhereAreReported)
{
    fill();
    ASSERT_TRUE(runTask(service.requestReminderAccess(), 60s));
    // The data server may announce the calendars fill() made only after the service first
    // listed the store; that announcement is a real change, but not one this test makes.
    const auto lists = [&](const std::vector<EdsCalendarService::CalendarInfo>& all, const QString& id) {
        return std::any_of(all.begin(), all.end(), [&](const auto& c) { return c.id == id; });
    };
    ASSERT_TRUE(runUntil(
        [&] { return lists(service.eventCalendars(), family) && lists(service.reminderLists(), chores); }, 30s));
    // Flushes queued events, so announcements of fill()'s work cannot reach the counter connected
    // next.
    drainEvents();
    int changes = 0;
    QObject::connect(&service, &EdsCalendarService::storeChanged, [&] { ++changes; });
    // The counter is connected before the watch starts, so any signal sent as watching begins
    // would be counted.
    runTask(service.startWatching(), 60s);
    drainEvents();
    EXPECT_EQ(changes, 0); // what the store held when the watch began is no change

    // Changes a to-do behind the service's back; runUntil then waits up to 30 s for the signal.
    store.setSummary(chores, "water", "Water the plants");
    EXPECT_TRUE(runUntil([&] { return changes > 0; }, 30s));
    // Counting from afterTodo makes the second wait need a fresh signal for the new event, not the
    // one the to-do edit caused.
    const int afterTodo = changes;
    store.add(family, "BEGIN:VEVENT\nUID:new\nSUMMARY:New\nDTSTART:20260312T090000Z\nEND:VEVENT\n");
    EXPECT_TRUE(runUntil([&] { return changes > afterTodo; }, 30s));
}

} // namespace
