/*
 * Tests the model's calendar services: asking for calendar and reminder access, the delayed to-do
 * refresh that pushes only the to-do card to screens whose to-dos changed, the refresh that
 * follows edits to the people list, tagging to-dos with their people, and the to-do signature.
 * Each test builds an AppHarness with fake calendars, a fake update script and a fake clock, and
 * makes an AppModel from a Household's settings. It then moves the clock with advance, or drives
 * coroutines with run, watch and finish. Pushes are observed through harness.updates->shows, each
 * recording the screen name, the reason and the card kinds.
 */
#include "AppHarness.h"

#include "platform/Async.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// A household whose Den shows a deck with a to-do card, Study a dashboard without one,
// Hall the Off channel, and Attic (switched off) the to-do deck too.
struct TodoHousehold : Household
{
    // A dashboard channel whose own deck holds only a weather card, so a screen set to it has no
    // to-do card and is never pushed by a to-do refresh.
    Channel plain;
    // Copies of the screens taken after setup, kept so tests can read each screen's id; later
    // edits to the settings do not reach them.
    Screen den;
    Screen study;
    Screen hall;
    Screen attic;

    TodoHousehold()
    {
        settings.autoPush = false; // only the to-do refresh pushes here
        settings.quietHours = false;
        settings.deck
            = { DeckCard::fromStarter(DeckCard::Starter::today), DeckCard::fromStarter(DeckCard::Starter::todo) };
        settings.todoListIDs = { QStringLiteral("list-1") };
        plain.name = QStringLiteral("Plain");
        Channel::Dashboard own;
        own.deck = std::vector { DeckCard::fromStarter(DeckCard::Starter::weather) };
        plain.kind = Channel::Kind::dashboard(own);
        settings.channels.push_back(plain);
        den = addAppleTV(QStringLiteral("Den"));
        // The reference is used to edit the screen inside the settings before copying it; setting
        // defaultChannel on the copy alone would not reach the model.
        Screen& s = addAppleTV(QStringLiteral("Study"));
        s.defaultChannel = plain.id;
        study = s;
        Screen& h = addAppleTV(QStringLiteral("Hall"));
        h.defaultChannel = off.id;
        hall = h;
        Screen& a = addAppleTV(QStringLiteral("Attic"));
        a.enabled = false;
        attic = a;
    }
};

} // namespace

TEST(ServicesTest, AskingForAccessChecksOnlyWhatTheChosenSourcesNeed)
{
    struct Row
    {
        const char* name;
        bool calendars, lists;
        CalendarService::Access before;
        bool grants;
        int requests;
        int epoch;
        bool update;
    };
    // Access is asked for only when a source is chosen and still undecided. Both undecided costs
    // two requests, and the epoch rises once whether or not access was granted. Only a grant
    // queues an update with the reason "permissions given".
    const Row rows[] = {
        { "nothing chosen", false, false, CalendarService::Access::notDetermined, true, 0, 0, false },
        { "decided before", true, true, CalendarService::Access::denied, true, 0, 0, false },
        { "both undecided, granted", true, true, CalendarService::Access::notDetermined, true, 2, 1, true },
        { "both undecided, refused", true, true, CalendarService::Access::notDetermined, false, 2, 1, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppHarness harness;
        harness.isPause = [](std::chrono::milliseconds) { return true; }; // nothing here waits on a TV
        // Events and reminders start in the same state, so each row expects either zero or two
        // requests.
        harness.calendars->events = harness.calendars->reminders = row.before;
        harness.calendars->grants = row.grants;
        Household home;
        home.settings.quietHours = false;
        home.settings.deck
            = { DeckCard::fromStarter(DeckCard::Starter::today), DeckCard::fromStarter(DeckCard::Starter::todo) };
        if (row.calendars)
            home.settings.calendarIDs = { QStringLiteral("cal-1") };
        if (row.lists)
            home.settings.todoListIDs = { QStringLiteral("list-1") };
        home.addAppleTV(QStringLiteral("Den"));
        AppModel& model = harness.make(home.settings);
        // A run holds the model for a minute: the update waits until it has ended.
        harness.updates->onShow = [](AppModel& m, Screen, Channel) -> QCoro::Task<bool> {
            co_await sleep(m.clock(), 1min);
            co_return true;
        };
        // Started before asking for access, so the "permissions given" update has to queue behind
        // it; the expected reasons show it landing second.
        auto running = watch(model.update(QStringLiteral("Update now")));
        // Cleared at once so that any later push in this row returns without waiting.
        harness.updates->onShow = nullptr;

        harness.run(model.askForAccess());
        EXPECT_TRUE(harness.finish(running));

        EXPECT_EQ(harness.calendars->requests, row.requests);
        EXPECT_EQ(model.accessEpoch(), row.epoch);
        const std::vector<QString> expected = row.update
            ? std::vector { QStringLiteral("Update now"), QStringLiteral("permissions given") }
            : std::vector { QStringLiteral("Update now") };
        EXPECT_EQ(harness.updates->reasonsFor(QStringLiteral("Den")), expected);
    }
}

TEST(ServicesTest, TheToDoRefreshPushesOnlyTheToDoCardsOfScreensWhoseToDosChanged)
{
    AppHarness harness;
    harness.calendars->todos = { todo("r1", "Milk"), todo("r2", "Eggs") };
    TodoHousehold home;
    AppModel& model = harness.make(home.settings);
    model.startServices();
    harness.run(model.update(QStringLiteral("Update now")));
    harness.updates->shows.clear();
    // The signature Den got from the first push, which is the baseline the steps below compare
    // against.
    const QString milkAndEggs = AppModel::todoSignature(harness.calendars->todos);
    EXPECT_EQ(model.screenState(home.den.id).todoSignature, milkAndEggs);

    struct Step
    {
        const char* name;
        std::vector<TodoItem> todos;
        std::vector<QString> pushed;
    };
    // The steps run in order on one model. Step two drops Milk, so only Den is pushed: it is the
    // one enabled screen whose deck has a to-do card. Step three repeats Eggs, which matches the
    // signature stored in step two, so nothing is pushed.
    const Step steps[] = {
        { "reminders unchanged", { todo("r1", "Milk"), todo("r2", "Eggs") }, {} },
        { "a to-do completed", { todo("r2", "Eggs") }, { QStringLiteral("Den") } },
        { "the same again", { todo("r2", "Eggs") }, {} },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        harness.updates->shows.clear();
        harness.calendars->todos = step.todos;
        harness.calendars->change();
        // The refresh waits after a change: 44 s after it nothing has been pushed, and by 46 s the
        // push has happened.
        harness.advance(44s);
        EXPECT_TRUE(harness.updates->shows.empty());
        harness.advance(2s);
        std::vector<QString> pushed;
        for (const UpdateScript::Show& show : harness.updates->shows) {
            pushed.push_back(show.screen);
            EXPECT_EQ(show.reason, QStringLiteral("Reminders changed"));
            // Only the to-do card's kind is pushed, not the whole deck.
            EXPECT_EQ(show.kinds, std::vector<CardKind> { CardKind::glance2 });
        }
        EXPECT_EQ(pushed, step.pushed);
        // Den's stored signature follows the latest list in every step, whether or not a push
        // happened.
        EXPECT_EQ(model.screenState(home.den.id).todoSignature, AppModel::todoSignature(step.todos));
    }
}

TEST(ServicesTest, ABurstOfChangesGivesOneRefreshAfterTheLastOfThem)
{
    AppHarness harness;
    harness.calendars->todos = { todo("r1", "Milk") };
    TodoHousehold home;
    AppModel& model = harness.make(home.settings);
    model.startServices();

    // The changes come at 0, 10 and 20 s. Each one restarts the wait, so the single refresh lands
    // about 65 s after the first change rather than 45 s after it.
    for (int i = 0; i < 3; ++i) {
        harness.calendars->change();
        harness.advance(10s);
    }
    // The last change came 10 s ago: its refresh is 35 s away.
    harness.advance(34s);
    EXPECT_TRUE(harness.updates->shows.empty());
    harness.advance(2s);
    EXPECT_EQ(harness.updates->shows.size(), 1u);
    // Five more minutes bring no second refresh.
    harness.advance(5min);
    EXPECT_EQ(harness.updates->shows.size(), 1u);
}

TEST(ServicesTest, ARefreshWaitsForTheRunGoingOn)
{
    AppHarness harness;
    harness.isPause = [](std::chrono::milliseconds) { return true; };
    harness.calendars->todos = { todo("r1", "Milk") };
    TodoHousehold home;
    AppModel& model = harness.make(home.settings);
    harness.updates->onShow = [](AppModel& m, Screen, Channel) -> QCoro::Task<bool> {
        co_await sleep(m.clock(), 2min);
        co_return true;
    };
    auto running = watch(model.update(QStringLiteral("Update now")));
    harness.updates->onShow = nullptr;

    // The refresh falls due while the two-minute run still holds the model. At three minutes both
    // have ended, and the refresh is recorded after "Update now".
    model.scheduleTodoRefresh(AppModel::remindersReason, AppModel::remindersRefreshDelay);
    harness.advance(3min);

    EXPECT_TRUE(running->done);
    EXPECT_EQ(harness.updates->reasonsFor(QStringLiteral("Den")),
        (std::vector { QStringLiteral("Update now"), QStringLiteral("Reminders changed") }));
}

TEST(ServicesTest, NoRefreshIsScheduledWhileNoScreenIsOn)
{
    AppHarness harness;
    TodoHousehold home;
    for (Screen& screen : home.settings.screens)
        screen.enabled = false;
    AppModel& model = harness.make(home.settings);
    // Counting scheduled timers before and after the call shows that nothing was scheduled while
    // every screen is disabled.
    const long timers = harness.clock->scheduledCount();
    model.scheduleTodoRefresh(AppModel::remindersReason, AppModel::remindersRefreshDelay);
    EXPECT_EQ(harness.clock->scheduledCount(), timers);
}

TEST(ServicesTest, NewToDoNamesRefreshFifteenSecondsLaterOnce)
{
    AppHarness harness;
    harness.calendars->todos = { todo("r1", "Ada: Milk") };
    TodoHousehold home;
    AppModel& model = harness.make(home.settings);
    harness.run(model.update(QStringLiteral("Update now")));
    harness.updates->shows.clear();

    // Two edits to the people list, 10 s apart. The wait restarts on the second edit, so the push
    // lands 25 s after the first one, between the checks at 24 s and 26 s.
    DashSettings changed = model.settings();
    changed.people = { TodoPerson { Uuid::random(), QStringLiteral("Ada"), QStringLiteral("#E86A5C") } };
    model.setSettings(changed);
    harness.advance(10s);
    changed.people.push_back(TodoPerson { Uuid::random(), QStringLiteral("Bo"), QStringLiteral("#4A7FB5") });
    model.setSettings(changed);
    harness.advance(14s);
    EXPECT_TRUE(harness.updates->shows.empty());
    harness.advance(2s);
    EXPECT_EQ(
        harness.updates->reasonsFor(QStringLiteral("Den")), std::vector { QStringLiteral("to-do names changed") });
    // A further minute adds no second push.
    harness.advance(1min);
    EXPECT_EQ(harness.updates->shows.size(), 1u);
}

TEST(ServicesTest, ToDosAreTaggedWithTheirPeopleAndTheCardTitledAfterTheOneList)
{
    AppHarness harness;
    // Three shapes of title: a prefix naming a person, a prefix whose name is blank, and no prefix
    // at all.
    harness.calendars->todos = { todo("r1", "Ada: Milk"), todo("r2", "  : Eggs"), todo("r3", "Bread") };
    harness.calendars->lists = { CalendarService::CalendarInfo {
        QStringLiteral("list-1"), QStringLiteral("Groceries"), QString(), QString() } };
    Household home;
    home.settings.todoListIDs = { QStringLiteral("list-1") };
    home.settings.people = { TodoPerson { Uuid::random(), QStringLiteral("Ada"), QStringLiteral("#E86A5C") },
        TodoPerson { Uuid::random(), QStringLiteral("  "), QStringLiteral("#4A7FB5") } };
    AppModel& model = harness.make(home.settings);

    const std::vector<TodoItem> todos = harness.run(model.fetchTodos());
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[0].title, QStringLiteral("Milk"));
    EXPECT_EQ(todos[0].assignee, QStringLiteral("Ada"));
    EXPECT_EQ(todos[1].title, QStringLiteral("  : Eggs")); // a blank name tags nobody
    EXPECT_FALSE(todos[1].assignee);
    EXPECT_EQ(model.todoCardTitle(), QStringLiteral("Groceries"));

    // With tagging off and two lists chosen, titles keep their prefixes. The card title falls back
    // to "To do", since no single list names it.
    DashSettings changed = model.settings();
    changed.showAssignees = false;
    changed.todoListIDs.push_back(QStringLiteral("list-2"));
    model.setSettings(changed);
    const std::vector<TodoItem> untagged = harness.run(model.fetchTodos());
    ASSERT_EQ(untagged.size(), 3u);
    EXPECT_EQ(untagged[0].title, QStringLiteral("Ada: Milk"));
    EXPECT_EQ(model.todoCardTitle(), QStringLiteral("To do"));
}

TEST(ServicesTest, TheToDoSignatureNamesTheCountAndTheFirstSix)
{
    // The format is the count, then "|", then id:title:assignee for each of the first six items,
    // joined by "|"; an empty list gives "0|".
    EXPECT_EQ(AppModel::todoSignature({}), QStringLiteral("0|"));
    TodoItem assigned = todo("id1", "title1");
    assigned.assignee = QStringLiteral("Ada");
    EXPECT_EQ(
        AppModel::todoSignature({ assigned, todo("id2", "title2") }), QStringLiteral("2|id1:title1:Ada|id2:title2:"));
    std::vector<TodoItem> seven;
    for (int i = 1; i <= 7; ++i)
        seven.push_back(todo(QByteArray::number(i).constData(), "t"));
    EXPECT_EQ(AppModel::todoSignature(seven), QStringLiteral("7|1:t:|2:t:|3:t:|4:t:|5:t:|6:t:"));
    // Changing the seventh item leaves the signature as it was, since only the first six are
    // written.
    TodoItem later = seven[6];
    later.title = QStringLiteral("changed");
    seven[6] = later;
    EXPECT_EQ(AppModel::todoSignature(seven), QStringLiteral("7|1:t:|2:t:|3:t:|4:t:|5:t:|6:t:"));

    ScreenState state;
    state.lastAttempt = Moment::fromReference(100);
    state.lastError = QStringLiteral("old");
    DashSnapshot snapshot;
    snapshot.todos = { assigned };
    // A push holding only a week card clears the to-do signature, records the attempt as a success
    // with its summary, and drops the old error.
    AppModel::screenStateAfterPush(state, { CardKind::week }, snapshot, QStringLiteral("Week ahead"));
    EXPECT_FALSE(state.todoSignature); // no card of this push shows to-dos
    EXPECT_EQ(state.lastSuccess, state.lastAttempt);
    EXPECT_EQ(state.lastSummary, QStringLiteral("Week ahead"));
    EXPECT_FALSE(state.lastError);
    // A glance3 card counts as showing to-dos, so the snapshot's one assigned to-do becomes the
    // signature.
    AppModel::screenStateAfterPush(state, { CardKind::glance3 }, snapshot, QStringLiteral("Card 3"));
    EXPECT_EQ(state.todoSignature, QStringLiteral("1|id1:title1:Ada"));
}
