// The program's calendars against a real Evolution Data Server on a private bus: a local
// calendar and task list filled through libecal reach the central model, the update run
// and the command line's report through the services the program is built with.
#include "TessiroKorvel/app/UpdateRun.h"
#include "TessiroKorvel/cards/CardRenderer.h"
#include "TessiroKorvel/cli/SettingsCommands.h"
#include "TessiroKorvel/cli/tests/CommandHarness.h"
#include "TessiroKorvel/shell/LiveSources.h"
#include "TessiroKorvel/shell/ProgramServices.h"
#include "TessiroKorvel/sources/testing/LocalCalendarStore.h"
#include "TessiroKorvel/sources/testing/PrivateDataServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <mutex>

using namespace korvel;
using namespace korvel::testing;

namespace {

Moment utc(const char* iso)
{
    return Moment::fromDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

std::vector<QString> titlesOf(const std::vector<DashEvent>& events)
{
    std::vector<QString> titles;
    for (const DashEvent& event : events)
        titles.push_back(event.title);
    return titles;
}

class DesktopCalendarsTest : public ::testing::Test
{
protected:
    // The harness's day is Wednesday 25 March 2026, 09:00 in Berlin. The family calendar
    // holds a piano lesson this afternoon, a timed event on Thursday, an all-day event on Sunday 29 March (23 hours
    // long: the clocks go forward), a weekly class whose third lesson falls on Monday 30 March, and a cancelled event;
    // the task list two to-dos for Ann, one for nobody, one done.
    void SetUp() override
    {
        ASSERT_TRUE(privateDataServerRuns());
        family = store.addSource("Family", "#3366cc", false);
        chores = store.addSource("Chores", "#800080008000", true);
        store.add(family,
            "BEGIN:VEVENT\nUID:piano\nSUMMARY:Piano lesson\nDTSTART;TZID=Europe/Berlin:20260325T153000\n"
            "DTEND;TZID=Europe/Berlin:20260325T161500\nEND:VEVENT\n");
        store.add(family,
            "BEGIN:VEVENT\nUID:dentist\nSUMMARY:Dentist\nLOCATION:Main St\n"
            "DTSTART;TZID=Europe/Berlin:20260326T143000\nDTEND;TZID=Europe/Berlin:20260326T153000\nEND:VEVENT\n");
        store.add(family,
            "BEGIN:VEVENT\nUID:holiday\nSUMMARY:Holiday\nDTSTART;VALUE=DATE:20260329\n"
            "DTEND;VALUE=DATE:20260330\nEND:VEVENT\n");
        store.add(family,
            "BEGIN:VEVENT\nUID:swim\nSUMMARY:Swim\nDTSTART;TZID=Europe/Berlin:20260316T170000\n"
            "DTEND;TZID=Europe/Berlin:20260316T180000\nRRULE:FREQ=WEEKLY;COUNT=4\nEND:VEVENT\n");
        store.add(family,
            "BEGIN:VEVENT\nUID:gone\nSUMMARY:Gone\nSTATUS:CANCELLED\nDTSTART;TZID=Europe/Berlin:20260327T090000\n"
            "DTEND;TZID=Europe/Berlin:20260327T100000\nEND:VEVENT\n");
        store.add(chores, "BEGIN:VTODO\nUID:water\nSUMMARY:Water plants\nCREATED:20260101T000000Z\nEND:VTODO\n");
        store.add(chores,
            "BEGIN:VTODO\nUID:grandma\nSUMMARY:Ann: Call grandma\nDUE;TZID=Europe/Berlin:20260327T140000\n"
            "PRIORITY:5\nEND:VTODO\n");
        store.add(
            chores, "BEGIN:VTODO\nUID:milk\nSUMMARY:Ann: Buy milk\nDUE;VALUE=DATE:20260327\nPRIORITY:1\nEND:VTODO\n");
        store.add(chores,
            "BEGIN:VTODO\nUID:done\nSUMMARY:Ann: Done\nSTATUS:COMPLETED\nCOMPLETED:20260301T100000Z\nEND:VTODO\n");

        home.settings.autoPush = false;
        home.settings.quietHours = false;
        home.settings.calendarIDs = { family };
        home.settings.todoListIDs = { chores };
        TodoPerson ann;
        ann.name = QStringLiteral("Ann");
        ann.colorHex = QStringLiteral("#FF0000");
        home.settings.people = { ann };
        home.settings.showAssignees = true;
        harness.calendarService = services.modelCollaborators().calendars;
    }

    LocalCalendarStore store;
    QString family;
    QString chores;
    const ProgramServices services;
    Household home;
    CommandHarness harness;
};

TEST_F(DesktopCalendarsTest, TheModelReadsTheDesktopsCalendarsAndHearsWhenAToDoChanges)
{
    home.settings.deck
        = { DeckCard::fromStarter(DeckCard::Starter::today), DeckCard::fromStarter(DeckCard::Starter::todo) };
    home.addAppleTV(QStringLiteral("Den"));
    AppModel& model = harness.make(home.settings);
    EXPECT_EQ(model.calendars().eventAccess(), CalendarService::Access::notDetermined);
    EXPECT_TRUE(model.calendars().reminderLists().empty());

    // The report asks the store, which answers.
    EXPECT_EQ(harness.runCommand(CLI::settingsReport, { QStringLiteral("settings") }), 0);
    const QStringList access = harness.console.lines.filter(QStringLiteral("calendar access: "));
    ASSERT_EQ(access.size(), 1) << harness.console.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(access[0].startsWith(QStringLiteral("calendar access: true "))) << access[0].toStdString();
    EXPECT_EQ(model.calendars().reminderAccess(), CalendarService::Access::granted);

    const std::vector<CalendarService::CalendarInfo> lists = model.calendars().reminderLists();
    const auto choresInfo = std::find_if(lists.begin(), lists.end(), [&](auto& list) { return list.id == chores; });
    ASSERT_NE(choresInfo, lists.end());
    EXPECT_EQ(choresInfo->title, QStringLiteral("Chores"));
    EXPECT_EQ(choresInfo->account, QStringLiteral("On This Computer"));
    EXPECT_EQ(choresInfo->colorHex, QStringLiteral("#7F7F7F"));
    EXPECT_EQ(model.todoCardTitle(), QStringLiteral("Chores"));

    // To-dos in to-do order, their people taken from the "Name: " prefix.
    const std::vector<TodoItem> todos = harness.run(model.fetchTodos());
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[0].title, QStringLiteral("Buy milk"));
    EXPECT_EQ(todos[0].assignee, QStringLiteral("Ann"));
    EXPECT_EQ(todos[0].assigneeColorHex, QStringLiteral("#FF0000"));
    EXPECT_EQ(todos[0].due, utc("2026-03-26T23:00:00Z"));
    EXPECT_FALSE(todos[0].dueHasTime);
    EXPECT_EQ(todos[1].title, QStringLiteral("Call grandma"));
    EXPECT_EQ(todos[1].assignee, QStringLiteral("Ann"));
    EXPECT_TRUE(todos[1].dueHasTime);
    EXPECT_EQ(todos[2].title, QStringLiteral("Water plants"));
    EXPECT_FALSE(todos[2].assignee);
    EXPECT_EQ(todos[2].listName, QStringLiteral("Chores"));

    // The update run's calendars, with the busy-only calendars marked.
    const SnapshotSources live
        = liveSnapshotSources(services.sources(), services.pictures(), services.calendars(), nullptr);
    std::vector<DashEvent> events = harness.run(
        live.calendars->events(utc("2026-03-23T00:00:00Z"), utc("2026-03-31T00:00:00Z"), { family }, { family }));
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.start < b.start; });
    EXPECT_EQ(titlesOf(events),
        (std::vector<QString> { QStringLiteral("Swim"), QStringLiteral("Piano lesson"), QStringLiteral("Dentist"),
            QStringLiteral("Holiday"), QStringLiteral("Swim") }));
    EXPECT_TRUE(std::all_of(events.begin(), events.end(), [](auto& event) { return event.busyOnly; }));

    // The first push records the to-dos it showed; a change made elsewhere pushes the to-do
    // card again once the store has been quiet for 45 seconds.
    model.startServices();
    // What the store holds when the watch begins is no change: the edit waits until it stands.
    runTask(services.calendars()->startWatching(), 60s);
    harness.run(model.update(QStringLiteral("Update now")));
    EXPECT_EQ(model.screenState(home.settings.screens[0].id).todoSignature, AppModel::todoSignature(todos));
    harness.updates->shows.clear();
    store.setSummary(chores, "water", "Water the ferns");
    ASSERT_TRUE(runUntil([&] { return harness.clock->hasPending(AppModel::remindersRefreshDelay); }, 30s))
        << "the change never reached the model";
    harness.advance(AppModel::remindersRefreshDelay);
    const QUuid den = home.settings.screens[0].id;
    ASSERT_TRUE(harness.waitFor([&] {
        return model.screenState(den).todoSignature.value_or(QString()).contains(QStringLiteral("Water the ferns"));
    }));
    ASSERT_EQ(harness.updates->shows.size(), 1u);
    EXPECT_EQ(harness.updates->shows[0].screen, QStringLiteral("Den"));
    EXPECT_EQ(harness.updates->shows[0].reason, QStringLiteral("Reminders changed"));
}

TEST_F(DesktopCalendarsTest, AWholeUpdateDrawsTheDesktopsEventsOnTheTodayCard)
{
    // On paper: the agenda alone, no picture behind it.
    DeckCard agenda = DeckCard::fromStarter(DeckCard::Starter::today);
    agenda.style = GlanceStyle::paper;
    home.settings.deck = { agenda };
    vantrel::testing::FakeFrameTv& tv = harness.addTv("02:00:00:fa:4e:11");
    home.addFrame(QStringLiteral("Hall"), tv.host());
    // The cards as drawn, with the snapshot each was drawn from.
    std::mutex drawnLock;
    std::vector<DashSnapshot> drawnFrom;
    harness.renderer = [&](CardKind kind, const DashSnapshot& snapshot, const LocalCalendar& calendar) {
        {
            const std::lock_guard lock(drawnLock);
            drawnFrom.push_back(snapshot);
        }
        return renderCard(kind, snapshot, calendar);
    };
    harness.makeRunner = [this](AppModel& model) { return services.makeUpdateRun(model); };
    // The TV's slideshow is read back after short waits.
    harness.isPause = [](std::chrono::milliseconds left) { return left <= 1s || left == 2500ms; };
    AppModel& model = harness.make(home.settings);

    ASSERT_TRUE(harness.run(model.requestMissingAccess()));
    ASSERT_TRUE(harness.run(model.update(QStringLiteral("Update now"))));
    ASSERT_EQ(drawnFrom.size(), 1u);
    const DashSnapshot& snapshot = drawnFrom[0];
    struct Expected
    {
        const char* id;
        const char* title;
        const char* start;
        const char* end;
        bool allDay;
    };
    // The Monday lesson before today ended before the day began; the cancelled event is gone.
    const Expected expected[] {
        { "piano@1774449000.0", "Piano lesson", "2026-03-25T14:30:00Z", "2026-03-25T15:15:00Z", false },
        { "dentist@1774531800.0", "Dentist", "2026-03-26T13:30:00Z", "2026-03-26T14:30:00Z", false },
        { "holiday@1774738800.0", "Holiday", "2026-03-28T23:00:00Z", "2026-03-29T22:00:00Z", true },
        { "swim@1774882800.0", "Swim", "2026-03-30T15:00:00Z", "2026-03-30T16:00:00Z", false },
    };
    ASSERT_EQ(snapshot.events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].id);
        const DashEvent& event = snapshot.events[i];
        EXPECT_EQ(event.id, QString::fromLatin1(expected[i].id));
        EXPECT_EQ(event.title, QString::fromLatin1(expected[i].title));
        EXPECT_EQ(event.start, utc(expected[i].start));
        EXPECT_EQ(event.end, utc(expected[i].end));
        EXPECT_EQ(event.isAllDay, expected[i].allDay);
        EXPECT_EQ(event.colorHex, QStringLiteral("#3366CC"));
        EXPECT_EQ(event.calendar, QStringLiteral("Family"));
        EXPECT_FALSE(event.busyOnly);
    }
    EXPECT_EQ(snapshot.events[1].location, QStringLiteral("Main St"));
    EXPECT_TRUE(snapshot.notes.empty()) << snapshot.notes.front().toStdString();

    // What was drawn is what hangs on the TV.
    ASSERT_EQ(model.previews().size(), 1u);
    EXPECT_EQ(model.previews()[0].kind, CardKind::glance1);
    const FrameState record = harness.stateOnDisk().frameState(home.settings.screens[0].id);
    ASSERT_EQ(record.currentSet.size(), 1u);
    const vantrel::testing::FakeFrameTv::Picture* hung = tv.picture(record.currentSet[0]);
    ASSERT_TRUE(hung);
    EXPECT_EQ(hung->data, model.previews()[0].jpeg);
    if (const QString keep = qEnvironmentVariable("KORVEL_EDS_TEST_CARD"); !keep.isEmpty()) {
        QFile file(keep);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hung->data);
    }
}

} // namespace
