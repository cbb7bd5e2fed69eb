// Where no calendar store answers (here: a bus address that leads nowhere), the program's
// calendars read as no access and no lists, and the cards say why.
#include "TessiroKorvel/cli/SettingsCommands.h"
#include "TessiroKorvel/cli/tests/CommandHarness.h"
#include "TessiroKorvel/shell/ProgramServices.h"

using namespace korvel;
using namespace korvel::testing;

TEST(DesktopCalendarsWithoutDataServerTest, ReportNoAccessAndTheSnapshotSaysWhy)
{
    const ProgramServices services;
    CommandHarness harness;
    // The model reads calendars through the same service the program builds, so the store that
    // never answers is what it sees.
    harness.calendarService = services.modelCollaborators().calendars;
    harness.makeRunner = [&services](AppModel& model) { return services.makeUpdateRun(model); };
    Household home;
    home.settings.calendarIDs = { QStringLiteral("system-calendar") };
    home.settings.todoListIDs = { QStringLiteral("system-task-list") };
    AppModel& model = harness.make(home.settings);

    // The settings report still exits with 0 when access is off, and its single access line
    // reports it as false.
    EXPECT_EQ(harness.runCommand(CLI::settingsReport, { QStringLiteral("settings") }), 0);
    const QStringList access = harness.console.lines.filter(QStringLiteral("calendar access: "));
    ASSERT_EQ(access.size(), 1) << harness.console.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(access[0].startsWith(QStringLiteral("calendar access: false "))) << access[0].toStdString();
    // Asking again does not turn access on when no store answers: the request yields false and
    // both kinds stay denied.
    EXPECT_FALSE(harness.run(model.calendars().requestReminderAccess()));
    EXPECT_EQ(model.calendars().eventAccess(), CalendarService::Access::denied);
    EXPECT_EQ(model.calendars().reminderAccess(), CalendarService::Access::denied);
    EXPECT_TRUE(model.calendars().reminderLists().empty());
    // With no lists known, the to-do card falls back to its generic title instead of a list's
    // name.
    EXPECT_EQ(model.todoCardTitle(), QStringLiteral("To do"));
    EXPECT_TRUE(harness.run(model.calendars().openReminders(home.settings.todoListIDs)).empty());
    // Access is missing for both card kinds, with calendars listed before reminders.
    EXPECT_EQ(model.missingAccess(model.settings(), std::vector<CardKind> { CardKind::today, CardKind::todo }),
        (QStringList { QStringLiteral("Calendars"), QStringLiteral("Reminders") }));

    // The snapshot is gathered directly for both cards at the harness's time. Its notes explain
    // the empty events and to-dos, one note for each missing access.
    const DashSnapshot snapshot = harness.run(
        model.updates().gatherSnapshot({ CardKind::today, CardKind::todo }, harness.now(), std::nullopt, false));
    EXPECT_TRUE(snapshot.events.empty());
    EXPECT_TRUE(snapshot.todos.empty());
    EXPECT_EQ(snapshot.notes,
        (std::vector<QString> { QStringLiteral("Calendar access is off, so Mac calendars were skipped."),
            QStringLiteral("Reminders access is off, so the To-do card is empty.") }));
}
