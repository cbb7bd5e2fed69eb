// Without a data server (here: a bus address that leads nowhere) the service reads nothing
// and says why once.
#include "TessiroKorvel/sources/CalendarCommands.h"
#include "TessiroKorvel/sources/EdsCalendarService.h"
#include "platform/testing/LogCapture.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Built on the system clock with no reachable data server. Both access requests must fail and
// event access reads as denied. Every read or write gives an empty list or false. After all this
// and startWatching, the Korvel log must hold exactly one line, and that line names the data
// server.
TEST(NoDataServerTest, ReportsNoCalendarsAndLogsOnce)
{
    LogCapture log;
    EdsCalendarService service(systemClock());
    EXPECT_FALSE(runTask(service.requestEventAccess()));
    EXPECT_FALSE(runTask(service.requestReminderAccess()));
    EXPECT_EQ(service.eventAccess(), EdsCalendarService::Access::denied);
    EXPECT_TRUE(service.eventCalendars().empty());
    EXPECT_TRUE(service.reminderLists().empty());
    EXPECT_TRUE(runTask(
        service.events(Moment::now(), Moment::now().plusSeconds(86400), { QStringLiteral("system-calendar") }, {}))
                    .empty());
    EXPECT_TRUE(runTask(service.openReminders({ QStringLiteral("system-task-list") })).empty());
    EXPECT_FALSE(runTask(service.reminderTitle(QStringLiteral("x"))));
    EXPECT_FALSE(runTask(service.renameReminder(QStringLiteral("x"), QStringLiteral("y"))));
    runTask(service.startWatching());
    const QStringList lines = log.lines("Korvel");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Evolution Data Server")));
}

// With no reminder access, the command prints the configured people and one line saying the to-dos
// weren't read, and returns 0.
TEST(NoDataServerTest, AssigneesCommandSaysTheTodosWerentRead)
{
    DashSettings settings;
    TodoPerson ann;
    ann.name = QStringLiteral("Ann");
    settings.people = { ann };
    settings.todoListIDs = { QStringLiteral("system-task-list") };
    QString printed;
    CalendarCommands commands({}, std::make_shared<EdsCalendarService>(systemClock()), LocalCalendar(),
        [&](const QString& line) { printed += line + u'\n'; });
    EXPECT_EQ(runTask(commands.assignees(settings)), 0);
    EXPECT_EQ(printed, QStringLiteral("people: Ann\nno Reminders access in this process, so to-dos weren't read\n"));
}

// hexColor gives upper-case #RRGGBB. The three-digit form expands, and a channel of ffff gives FF.
// The 16-bit channel 8000 (32768 of 65535, halfway between 7F and 80) is expected as 7F. Names,
// empty text, wrong lengths and non-hex digits give grey #888888.
TEST(NoDataServerTest, ColoursAndTodoOrder)
{
    struct Row
    {
        const char* color;
        const char* hex;
    };
    for (Row row : { Row { "", "#888888" }, Row { "#ff0000", "#FF0000" }, Row { "#f00", "#FF0000" },
             Row { "#800080008000", "#7F7F7F" }, Row { "#ffffffffffff", "#FFFFFF" }, Row { "red", "#888888" },
             Row { "#12345", "#888888" }, Row { "#gg0000", "#888888" } }) {
        SCOPED_TRACE(row.color);
        EXPECT_EQ(EdsCalendarService::hexColor(QString::fromLatin1(row.color)), QString::fromLatin1(row.hex));
    }

    using Key = EdsCalendarService::TodoOrderKey;
    // A fixed moment and one a minute before it; only their order matters to the keys.
    const Moment noon = Moment::fromUnix(1773316800);
    const Moment earlier = noon.plusSeconds(-60);
    // Due before undue whatever the priority; earlier due first.
    EXPECT_TRUE(EdsCalendarService::todoBefore(Key { noon, 9, {} }, Key { {}, 1, {} }));
    EXPECT_TRUE(EdsCalendarService::todoBefore(Key { earlier, 9, {} }, Key { noon, 1, {} }));
    // Same due: 1 before 0, 0 ties with 5 and goes by creation, 9 last.
    EXPECT_TRUE(EdsCalendarService::todoBefore(Key { noon, 1, {} }, Key { noon, 0, {} }));
    EXPECT_TRUE(EdsCalendarService::todoBefore(Key { noon, 0, earlier }, Key { noon, 5, noon }));
    EXPECT_TRUE(EdsCalendarService::todoBefore(Key { noon, 5, earlier }, Key { noon, 0, noon }));
    EXPECT_TRUE(EdsCalendarService::todoBefore(Key { noon, 0, {} }, Key { noon, 9, {} }));
    // No creation date comes first; equal keys keep their order.
    EXPECT_TRUE(EdsCalendarService::todoBefore(Key { noon, 0, {} }, Key { noon, 0, earlier }));
    // Equal keys compare false both ways, as a stable sort needs in order to keep their order.
    EXPECT_FALSE(EdsCalendarService::todoBefore(Key { noon, 0, noon }, Key { noon, 0, noon }));
}

} // namespace
