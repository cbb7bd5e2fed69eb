/*
 * Drives the menu-bar panel through the test harness and checks what it shows: screen cards with
 * their channel pill, timetable line, day strip and warning dot, the update button, the problem
 * banner, the status line and the quick settings. Most tests build a household, call make on a
 * fresh PanelHarness, then change the model or the fake Apple TV, calendar and update services and
 * call refresh or settle before reading widgets back. Static helpers of MenuBarPanel, DayStrip,
 * MenuBarIcon and TVStatusLine are checked directly against tables of rows.
 */
#include "PanelHarness.h"

#include "TessiroKorvel/shell/ChannelPill.h"
#include "TessiroKorvel/shell/ChipButton.h"
#include "TessiroKorvel/shell/DayStrip.h"
#include "TessiroKorvel/shell/EmptyScreens.h"
#include "TessiroKorvel/shell/MenuBarIcon.h"
#include "TessiroKorvel/shell/ProblemBanner.h"
#include "TessiroKorvel/shell/QuickSettings.h"
#include "TessiroKorvel/shell/ScreenThumb.h"
#include "TessiroKorvel/shell/TVStatusLine.h"
#include "TessiroKorvel/shell/UpdateButton.h"
#include "platform/Async.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace korvel;
using namespace korvel::testing;

namespace {

// The living room's Frame changes to Off at 22:30 and back to the dashboard at 07:00; the
// kitchen's Apple TV shows the pictures all day.
struct TwoScreens : Household
{
    // The screens' ids, kept to address the model and the fake Apple TV's link table after the
    // Screen references are gone.
    QUuid living;
    QUuid kitchen;

    TwoScreens()
    {
        settings.quietHours = false;
        Screen& frame = addFrame(QStringLiteral("Living room"), QStringLiteral("192.168.1.20"));
        frame.schedule = { slot(Slot::everyDay(), 7, 0, dashboard), slot(Slot::everyDay(), 22, 30, off) };
        living = frame.id;
        Screen& apple = addAppleTV(QStringLiteral("Kitchen"));
        // With no schedule, this default channel is what the kitchen shows all day.
        apple.defaultChannel = pictures.id;
        kitchen = apple.id;
    }
};

// Returns the first card whose screen has that name, or null when none has; tests that dereference
// it assume the name exists.
ScreenCard* cardNamed(MenuBarPanel& panel, const QString& name)
{
    for (ScreenCard* card : panel.cards())
        if (card->screen().name == name)
            return card;
    return nullptr;
}

} // namespace

TEST(PanelTest, ScreenCardsShowTheirChannelNextChangeAndDay)
{
    PanelHarness h;
    TwoScreens home;
    MenuBarPanel& panel = h.make(home.settings);

    // Cards keep the order in which the screens were added, the living room first.
    ASSERT_EQ(panel.cards().size(), 2u);
    EXPECT_EQ(panel.cards()[0]->screen().name, QStringLiteral("Living room"));
    ScreenCard* living = cardNamed(panel, QStringLiteral("Living room"));
    ScreenCard* kitchen = cardNamed(panel, QStringLiteral("Kitchen"));
    ASSERT_TRUE(living && kitchen);

    EXPECT_EQ(living->nameLabel()->text(), QStringLiteral("Living room"));
    // The line names only the next change; at the harness time of 09:00 that is Off at 22:30.
    EXPECT_EQ(living->lineLabel()->text(), QStringLiteral("then Off at 22:30"));
    EXPECT_EQ(living->pill()->text(), QStringLiteral("Dashboard"));
    EXPECT_EQ(living->thumb()->symbol(), QStringLiteral("rectangle.grid.2x2"));
    EXPECT_EQ(living->thumb()->tessiro(), TessiroColor(TessiroColor::teal));
    // Off since 22:30 yesterday, the dashboard from 07:00, Off again from 22:30.
    const std::vector<DayStrip::Segment> day
        = { { TessiroColor::plum, 420 }, { TessiroColor::teal, 930 }, { TessiroColor::plum, 90 } };
    // Segment lengths are minutes and add up to 1440: 00:00 to 07:00 is 420 in Off's plum, 07:00
    // to 22:30 is 930 in the dashboard's teal, 22:30 to 24:00 is 90.
    EXPECT_EQ(living->dayStrip()->segmentsShown(), day);
    // The mark sits at minute 540, the harness clock's 09:00.
    EXPECT_EQ(living->dayStrip()->currentMinute(), 9 * 60);
    // The tooltip lists each slot as days, time and channel, one slot per line.
    EXPECT_EQ(living->dayStrip()->toolTip(), QStringLiteral("Every day 07:00: Dashboard\nEvery day 22:30: Off"));
    // isVisibleTo asks relative to the card, so the check works although the panel is never shown.
    EXPECT_FALSE(living->warningDot()->isVisibleTo(living));

    EXPECT_EQ(kitchen->lineLabel()->text(), QStringLiteral("all day"));
    EXPECT_EQ(kitchen->pill()->text(), QStringLiteral("Pictures"));
    EXPECT_EQ(kitchen->thumb()->symbol(), QStringLiteral("photo.artframe"));
    EXPECT_EQ(
        kitchen->dayStrip()->segmentsShown(), (std::vector<DayStrip::Segment> { { TessiroColor::yellow, 1440 } }));
    // Without a schedule the tooltip names the default channel instead of slots.
    EXPECT_EQ(kitchen->dayStrip()->toolTip(), QStringLiteral("No timetable: Pictures all day"));

    // The pill's menu lists every channel, the current one ticked, under "Show now".
    QMenu* menu = living->pill()->menu();
    // Each entry that is not a separator is recorded with a tick when it carries an icon, the icon
    // marking the current channel.
    QStringList entries;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            entries << action->text() + (action->icon().isNull() ? QString() : QStringLiteral(" ✓"));
    EXPECT_EQ(
        entries, (QStringList { QStringLiteral("Dashboard ✓"), QStringLiteral("Off"), QStringLiteral("Pictures") }));
    // The heading is a separator carrying text, so the filter above dropped it from the entries
    // while it still comes first in the menu.
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Show now"));

    // The Apple TV link's failure shows the dot on that card alone; any other state shows none.
    using State = AppleTVLink::Link::State;
    // Each row sets the kitchen's link to one state, or leaves no entry for nullopt; only failed
    // may show the dot, and the living room's card never shows one.
    for (const auto& [state, dot] :
        std::vector<std::pair<std::optional<State>, bool>> { { State::failed, true }, { State::connected, false },
            { State::checking, false }, { State::unknown, false }, { std::nullopt, false } }) {
        // Clearing first keeps the previous row's link from carrying into this one.
        h.app.appleTV->links.clear();
        if (state)
            h.app.appleTV->links[home.kitchen] = { *state, QStringLiteral("no answer") };
        panel.refresh();
        // Both cards are fetched again after the refresh, so no pointer taken before it is reused.
        kitchen = cardNamed(panel, QStringLiteral("Kitchen"));
        living = cardNamed(panel, QStringLiteral("Living room"));
        // The streamed number names the row when a check fails; a missing entry prints as unknown.
        EXPECT_EQ(kitchen->warningDot()->isVisibleTo(kitchen), dot) << int(state.value_or(State::unknown));
        // The static check must agree with the dot the card shows.
        EXPECT_EQ(MenuBarPanel::appleTVLinkFailed(*h.app.model, home.kitchen), dot);
        EXPECT_FALSE(living->warningDot()->isVisibleTo(living));
    }
}

TEST(PanelTest, ChoosingAChannelInThePillShowsItNow)
{
    PanelHarness h;
    TwoScreens home;
    MenuBarPanel& panel = h.make(home.settings);
    ScreenCard* kitchen = cardNamed(panel, QStringLiteral("Kitchen"));
    QAction* off = nullptr;
    for (QAction* action : kitchen->pill()->menu()->actions())
        if (action->text() == QStringLiteral("Off"))
            off = action;
    ASSERT_TRUE(off);
    // Triggering Off asks for the change at once; settle lets the asynchronous work behind it
    // finish.
    off->trigger();
    h.app.settle();
    // Either route counts: a sleep call recorded by the fake Apple TV or Off stored as the
    // kitchen's channel; on failure the recorded calls are printed joined by bars.
    EXPECT_TRUE(h.app.appleTV->calls.contains(QStringLiteral("sleep Kitchen"))
        || h.app.model->screenState(home.kitchen).channelID == home.off.id)
        << h.app.appleTV->calls.join(QLatin1Char('|')).toStdString();
    kitchen = cardNamed(panel, QStringLiteral("Kitchen"));
    EXPECT_EQ(kitchen->pill()->text(), QStringLiteral("Off"));
    // Off's thumb symbol, replacing the pictures' one.
    EXPECT_EQ(kitchen->thumb()->symbol(), QStringLiteral("moon.zzz"));
}

TEST(PanelTest, TimetableLineFollowsTheRules)
{
    PanelHarness h;
    TwoScreens home;
    Channel gone;
    gone.name = QStringLiteral("Gone");
    // Hall's next change, 09:45, is still today, so the line gives hours and minutes.
    Screen& early = home.addFrame(QStringLiteral("Hall"), QStringLiteral("192.168.1.21"));
    early.schedule = { slot(Slot::everyDay(), 6, 0, home.dashboard), slot(Slot::everyDay(), 9, 45, home.off) };
    Screen& tomorrow = home.addFrame(QStringLiteral("Den"), QStringLiteral("192.168.1.22"));
    // Den's next change falls on another day, so the line gives the weekday and hour.
    tomorrow.schedule = { slot({ 5 }, 8, 0, home.off), slot({ 6 }, 8, 0, home.dashboard) }; // today is a Wednesday
    Screen& missing = home.addFrame(QStringLiteral("Attic"), QStringLiteral("192.168.1.23"));
    // Channel gone is never added to the settings, so the Attic's 18:00 change shows ? in place of
    // a name.
    missing.schedule = { slot(Slot::everyDay(), 6, 0, home.dashboard), slot(Slot::everyDay(), 18, 0, gone) };
    Screen& asleep = home.addFrame(QStringLiteral("Cellar"), QStringLiteral("192.168.1.24"));
    // A disabled screen reads switched off, with a disabled pill and a tooltip pointing to the
    // Schedule tab; enabled cards have an empty tooltip.
    asleep.enabled = false;
    MenuBarPanel& panel = h.make(home.settings);

    EXPECT_EQ(cardNamed(panel, QStringLiteral("Hall"))->lineLabel()->text(), QStringLiteral("then Off at 09:45"));
    EXPECT_EQ(cardNamed(panel, QStringLiteral("Den"))->lineLabel()->text(), QStringLiteral("then Off at Thu 08"));
    EXPECT_EQ(cardNamed(panel, QStringLiteral("Attic"))->lineLabel()->text(), QStringLiteral("then ? at 18"));
    ScreenCard* cellar = cardNamed(panel, QStringLiteral("Cellar"));
    EXPECT_EQ(cellar->lineLabel()->text(), QStringLiteral("switched off"));
    EXPECT_FALSE(cellar->pill()->isEnabled());
    EXPECT_EQ(cellar->toolTip(), QStringLiteral("Switched off on the Schedule tab"));
    EXPECT_EQ(cardNamed(panel, QStringLiteral("Hall"))->toolTip(), QString());
}

TEST(PanelTest, UpdateNowStartsARunAndShowsItsStep)
{
    PanelHarness h;
    TwoScreens home;
    // Automatic updates are off, so the run's reasons checked at the end must hold only the
    // click's Update now.
    home.settings.autoPush = false;
    // The fake show step publishes a step text, then waits 500 ms on the model's clock, so the run
    // stays in progress long enough to be inspected.
    h.app.updates->onShow = [](AppModel& model, Screen screen, Channel) -> QCoro::Task<bool> {
        model.setPushStep(QStringLiteral("Connecting to ") + screen.name + QStringLiteral("\u2026"));
        co_await sleep(model.clock(), std::chrono::milliseconds(500));
        co_return true;
    };
    MenuBarPanel& panel = h.make(home.settings);
    UpdateButton* update = panel.updateButton();
    // Two enabled screens give the plural title.
    EXPECT_EQ(update->title(), QStringLiteral("Update the TVs now"));
    ASSERT_TRUE(update->button()->isEnabled());
    // The Last label stays hidden while there is no last summary.
    EXPECT_FALSE(update->lastLabel()->isVisibleTo(update));

    update->button()->click();
    // Waits until the fake has published its step; the run is then still inside its 500 ms wait.
    ASSERT_TRUE(runUntil([&] { return !h.app.model->pushStep().isEmpty(); }));
    EXPECT_TRUE(h.app.model->pushing());
    EXPECT_FALSE(update->button()->isEnabled());
    // During the run the title and the living room's line show the step, while the kitchen keeps
    // its line and loses its pill.
    EXPECT_EQ(update->title(), QStringLiteral("Connecting to Living room\u2026"));
    EXPECT_EQ(cardNamed(panel, QStringLiteral("Living room"))->lineLabel()->text(),
        QStringLiteral("Connecting to Living room\u2026"));
    EXPECT_EQ(cardNamed(panel, QStringLiteral("Kitchen"))->lineLabel()->text(), QStringLiteral("all day"));
    EXPECT_FALSE(cardNamed(panel, QStringLiteral("Kitchen"))->pill()->isEnabled());

    // settle lets the remaining wait run out and the run end, which restores the title, the button
    // and the timetable line.
    h.app.settle();
    EXPECT_FALSE(h.app.model->pushing());
    EXPECT_EQ(h.app.updates->reasonsFor(QStringLiteral("Living room")),
        std::vector<QString> { QStringLiteral("Update now") });
    EXPECT_EQ(update->title(), QStringLiteral("Update the TVs now"));
    EXPECT_TRUE(update->button()->isEnabled());
    EXPECT_EQ(
        cardNamed(panel, QStringLiteral("Living room"))->lineLabel()->text(), QStringLiteral("then Off at 22:30"));

    // Setting a last summary is what shows the Last label, prefixed with Last and a colon.
    DashState state = h.app.model->stateCopy();
    state.lastSummary = QStringLiteral("Living room: 2 cards at 09:00");
    h.app.model->setState(state);
    EXPECT_TRUE(update->lastLabel()->isVisibleTo(update));
    EXPECT_EQ(update->lastLabel()->text(), QStringLiteral("Last: Living room: 2 cards at 09:00"));
}

TEST(PanelTest, UpdateButtonCountsOnlyScreensThatCanBeUpdated)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<bool, QString>> frames; // enabled, host
        bool appleTV;
        QString title;
        bool enabled;
    };
    // Only enabled Frames with a host and Apple TVs count: a disabled Frame or one with an empty
    // host adds nothing; the title turns plural at two counted screens and the button is enabled
    // from one.
    const Row rows[] = {
        { "no screens", {}, false, QStringLiteral("Update the TV now"), false },
        { "one of several on", { { true, QStringLiteral("10.0.0.1") }, { false, QStringLiteral("10.0.0.2") } }, false,
            QStringLiteral("Update the TV now"), true },
        { "two on", { { true, QStringLiteral("10.0.0.1") }, { true, QStringLiteral("10.0.0.2") } }, false,
            QStringLiteral("Update the TVs now"), true },
        { "a Frame without an address", { { true, QString() } }, false, QStringLiteral("Update the TV now"), false },
        { "an Apple TV alone", {}, true, QStringLiteral("Update the TV now"), true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PanelHarness h;
        Household home;
        int n = 0;
        // Frames are named TV 1, TV 2 and so on, and the returned Screen reference takes the row's
        // enabled flag.
        for (const auto& [enabled, host] : row.frames)
            home.addFrame(QStringLiteral("TV %1").arg(++n), host).enabled = enabled;
        if (row.appleTV)
            home.addAppleTV(QStringLiteral("Den"));
        MenuBarPanel& panel = h.make(home.settings);
        EXPECT_EQ(panel.updateButton()->title(), row.title);
        EXPECT_EQ(panel.updateButton()->button()->isEnabled(), row.enabled);
    }
}

TEST(PanelTest, ProblemBannerShowsAMissingPermissionFirstThenTheFirstScreensError)
{
    PanelHarness h;
    TwoScreens home;
    Screen& asleep = home.addFrame(QStringLiteral("Cellar"), QStringLiteral("192.168.1.24"));
    asleep.enabled = false;
    const QUuid cellar = asleep.id;
    home.settings.deck
        = { DeckCard::fromStarter(DeckCard::Starter::today), DeckCard::fromStarter(DeckCard::Starter::todo) };
    home.settings.calendarIDs = { QStringLiteral("cal-1") };
    home.settings.todoListIDs = { QStringLiteral("list-1") };
    MenuBarPanel& panel = h.make(home.settings);
    // No errors and untouched access: the banner stays hidden.
    EXPECT_FALSE(panel.banner()->isVisibleTo(&panel));

    AppModel& model = *h.app.model;
    ScreenState failed;
    // Percent signs and %s must reach the banner text unchanged.
    failed.lastError = QStringLiteral("100% of %s went wrong");
    model.storeScreenState(cellar, failed); // switched off: never the banner's
    panel.refresh();
    EXPECT_FALSE(panel.banner()->isVisibleTo(&panel));
    // Once an enabled screen fails, its error shows, prefixed with its name.
    model.storeScreenState(home.kitchen, failed);
    panel.refresh();
    ASSERT_TRUE(panel.banner()->isVisibleTo(&panel));
    EXPECT_EQ(panel.banner()->text(), QStringLiteral("Kitchen: 100% of %s went wrong"));
    ScreenState other;
    other.lastError = QStringLiteral("Can't reach the TV");
    // With the living room failing too, its error wins: it comes before the kitchen in the card
    // order.
    model.storeScreenState(home.living, other);
    panel.refresh();
    EXPECT_EQ(panel.banner()->text(), QStringLiteral("Living room: Can't reach the TV"));

    // Denied access to Calendars and Reminders outranks every screen error.
    h.app.calendars->events = CalendarService::Access::denied;
    h.app.calendars->reminders = CalendarService::Access::denied;
    panel.refresh();
    EXPECT_EQ(panel.banner()->text(),
        QStringLiteral("Waiting for permission to read Calendars and Reminders. Allow it in Settings."));

    // Long texts stop after the third line.
    h.app.calendars->events = h.app.calendars->reminders = CalendarService::Access::granted;
    // Twelve repeats of a 49-character sentence make 588 characters, which the banner must
    // shorten.
    other.lastError = QString(QStringLiteral("the TV said something very long again and again. ")).repeated(12);
    model.storeScreenState(home.living, other);
    panel.refresh();
    QLabel* label = panel.banner()->label();
    // The label's height for its width may not pass three line spacings plus 4 pixels of slack,
    // and the shown text must be shorter than the stored error.
    EXPECT_LE(label->heightForWidth(label->width()), 3 * label->fontMetrics().lineSpacing() + 4);
    EXPECT_LT(label->text().size(), other.lastError->size());
}

TEST(PanelTest, StatusLineSaysTheCountAndTheNextChange)
{
    {
        PanelHarness h;
        Household home;
        home.settings.autoPush = true;
        MenuBarPanel& panel = h.make(home.settings);
        // No screens at all: a count of 0, the empty-screens view and no cards.
        EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("0 screens"));
        EXPECT_TRUE(panel.emptyScreens()->isVisibleTo(&panel));
        EXPECT_TRUE(panel.cards().empty());
        // No settings window yet: no button to open it.
        EXPECT_FALSE(panel.emptyScreens()->button()->isVisibleTo(panel.emptyScreens()));
        EXPECT_FALSE(panel.settingsButton()->isVisibleTo(&panel));
        EXPECT_FALSE(panel.previewButton()->isVisibleTo(&panel));
        // Quit is shown even when the other buttons are not.
        EXPECT_TRUE(panel.quitButton()->isVisibleTo(&panel));
    }
    PanelHarness h;
    TwoScreens home;
    home.settings.autoPush = true;
    home.settings.refreshMinutes = 30;
    // The disabled Frame is not counted, so the line says 2 screens.
    home.addFrame(QStringLiteral("Off one"), QStringLiteral("10.0.0.9")).enabled = false;
    MenuBarPanel& panel = h.make(home.settings);
    AppModel& model = *h.app.model;
    const std::optional<Moment> next = model.nextChangeDate();
    ASSERT_TRUE(next.has_value());
    // A minute before the next change the time uses the jmm pattern; at the change the line says
    // updating soon; three days ahead the EEEjmm pattern adds the weekday.
    EXPECT_EQ(MenuBarPanel::statusLine(model, next->plusSeconds(-60)),
        QStringLiteral("2 screens \u00b7 next at ") + model.calendar().format(*next, QStringLiteral("jmm")));
    EXPECT_EQ(MenuBarPanel::statusLine(model, *next), QStringLiteral("2 screens \u00b7 updating soon"));
    EXPECT_EQ(MenuBarPanel::statusLine(model, next->plusSeconds(-3 * 86400)),
        QStringLiteral("2 screens \u00b7 next at ") + model.calendar().format(*next, QStringLiteral("EEEjmm")));

    DashSettings paused = model.settings();
    paused.autoPush = false;
    // Setting autoPush off on the model replaces the next change with schedule paused in the shown
    // label.
    model.setSettings(paused);
    EXPECT_EQ(panel.statusLabel()->text(), QStringLiteral("2 screens \u00b7 schedule paused"));
}

TEST(PanelTest, QuickSettingsChangeTheSettings)
{
    PanelHarness h;
    TwoScreens home;
    home.settings.autoPush = true;
    // 45 minutes matches none of the refresh segments.
    home.settings.refreshMinutes = 45;
    home.settings.deck = { DeckCard::fromStarter(DeckCard::Starter::today),
        DeckCard::fromStarter(DeckCard::Starter::todo), DeckCard::fromStarter(DeckCard::Starter::week),
        DeckCard::fromStarter(DeckCard::Starter::weather), DeckCard::fromStarter(DeckCard::Starter::news) };
    MenuBarPanel& panel = h.make(home.settings);
    panel.quickToggle()->click();
    QuickSettings* quick = panel.quickSettings();
    ASSERT_TRUE(quick->isVisibleTo(&panel));
    AppModel& model = *h.app.model;

    // One chip per deck card, in deck order, titled like the card and checked while it is enabled.
    ASSERT_EQ(quick->chips().size(), 5u);
    ChipButton* second = quick->chips()[1];
    EXPECT_EQ(second->text(), model.settings().deck[1].title());
    EXPECT_TRUE(second->isChecked());
    // A click toggles the card's enabled flag without removing the card from the deck.
    second->click();
    EXPECT_FALSE(model.settings().deck[1].enabled);
    EXPECT_EQ(model.settings().deck.size(), 5u);
    EXPECT_FALSE(DashSettings::load(*h.app.defaults, false).deck[1].enabled); // saved at once
    EXPECT_FALSE(second->isChecked());
    second->click();
    EXPECT_TRUE(model.settings().deck[1].enabled);

    // 45 minutes is none of the five: nothing selected until a segment is picked.
    QStringList labels;
    for (QAbstractButton* b : quick->refreshGroup()->buttons()) {
        labels << b->text();
        EXPECT_FALSE(b->isChecked());
    }
    EXPECT_EQ(labels, (QStringList { "15 min", "30 min", "1 hr", "2 hr", "4 hr" }));
    // The group's button ids are the minutes, so button(120) is the 2 hr segment; picking it
    // stores 120 and checks it alone.
    quick->refreshGroup()->button(120)->click();
    EXPECT_EQ(model.settings().refreshMinutes, 120);
    EXPECT_TRUE(quick->refreshGroup()->button(120)->isChecked());
    EXPECT_FALSE(quick->refreshGroup()->button(15)->isChecked());

    // Privacy buttons use the PrivacyModeCase values as their ids.
    quick->privacyGroup()->button(int(PrivacyModeCase::busy))->click();
    EXPECT_EQ(model.settings().privacy, PrivacyMode(PrivacyMode::busy));
    EXPECT_EQ(quick->privacyGroup()->button(int(PrivacyModeCase::timesOnly))->text(), QStringLiteral("Times only"));

    // The auto switch stands for autoPush: clicking it saves false and the status line shows the
    // paused schedule.
    quick->autoSwitch()->click();
    EXPECT_FALSE(model.settings().autoPush);
    EXPECT_FALSE(DashSettings::load(*h.app.defaults, false).autoPush);
    EXPECT_TRUE(panel.statusLabel()->text().endsWith(QStringLiteral(" \u00b7 schedule paused")));

    // A deck that shrinks takes its chips away; an empty deck has none.
    DashSettings fewer = model.settings();
    fewer.deck.clear();
    // Settings set straight on the model also rebuild the chips.
    model.setSettings(fewer);
    EXPECT_TRUE(quick->chips().empty());
}

TEST(PanelTest, ChipSymbolsFollowThePlainKindElseTheStyle)
{
    DeckCard today = DeckCard::fromStarter(DeckCard::Starter::today);
    ASSERT_TRUE(today.plainKind().has_value());
    // A card with a plain kind takes that kind's symbol.
    EXPECT_EQ(QuickSettings::chipSymbol(today), today.plainKind()->symbolName());
    DeckCard wall;
    wall.style = GlanceStyle::wall;
    // Styles without a plain kind fall back to a symbol per style, sofa for wall and globe for
    // web; each check runs only when that card indeed has no plain kind.
    if (!wall.plainKind())
        EXPECT_EQ(QuickSettings::chipSymbol(wall), QStringLiteral("sofa"));
    DeckCard web;
    web.style = GlanceStyle::web;
    if (!web.plainKind())
        EXPECT_EQ(QuickSettings::chipSymbol(web), QStringLiteral("globe"));
}

TEST(PanelTest, DayStripEdges)
{
    // A fixed zone and locale keep day lengths and formats independent of the machine running the
    // test.
    const LocalCalendar berlin(QStringLiteral("Europe/Berlin"), QStringLiteral("en_GB"));
    Household home;
    Screen& screen = home.addFrame(QStringLiteral("TV"), QStringLiteral("10.0.0.1"));
    const DashSettings& settings = home.settings;

    // A slot at midnight decides the channel in force at the day's start; no change inside.
    screen.schedule = { slot(Slot::everyDay(), 0, 0, home.off) };
    // A single slot at 00:00 gives one plum segment of 1440 minutes.
    const Moment noon = *berlin.date(2026, 3, 25, 12, 0);
    EXPECT_EQ(DayStrip::segments(settings, screen, noon, berlin),
        (std::vector<DayStrip::Segment> { { TessiroColor::plum, 1440 } }));
    // Yesterday's last change runs into today. Two changes at the same minute leave a segment
    // of no minutes; a change to the channel running adds none.
    screen.schedule = { slot(Slot::everyDay(), 8, 0, home.off), slot(Slot::everyDay(), 8, 0, home.pictures),
        slot(Slot::everyDay(), 9, 0, home.pictures) };
    // Yesterday's last change, pictures at 09:00, runs from 00:00 to 08:00 for 480 yellow minutes;
    // Off at 08:00 lasts zero minutes before pictures replaces it; the 09:00 change to the running
    // pictures adds nothing, so yellow runs on to 24:00, 960 minutes.
    EXPECT_EQ(DayStrip::segments(settings, screen, noon, berlin),
        (std::vector<DayStrip::Segment> {
            { TessiroColor::yellow, 480 }, { TessiroColor::plum, 0 }, { TessiroColor::yellow, 960 } }));
    // The spring-forward day is 23 hours long.
    screen.schedule.clear();
    const std::vector<DayStrip::Segment> spring
        = DayStrip::segments(settings, screen, *berlin.date(2026, 3, 29, 12, 0), berlin);
    // With no schedule the screen's default channel, drawn teal, fills the whole day: 23 times 60
    // makes 1380 minutes.
    EXPECT_EQ(spring, (std::vector<DayStrip::Segment> { { TessiroColor::teal, 1380 } }));
    // An everyday channel that no longer exists is drawn gray.
    screen.defaultChannel = QUuid::createUuid();
    // A fresh random id matches no channel in the settings, so the help text shows ? in place of
    // its name.
    EXPECT_EQ(DayStrip::segments(settings, screen, noon, berlin),
        (std::vector<DayStrip::Segment> { { TessiroColor::gray, 1440 } }));
    EXPECT_EQ(DayStrip::helpText(settings, screen, berlin, noon), QStringLiteral("No timetable: ? all day"));

    // The offset places a minute along a strip of the given width: 0 at the left edge, 149 for
    // noon and 298 for the last minute, which keeps the mark inside 300.
    EXPECT_EQ(DayStrip::markOffset(0, 300), 0);
    EXPECT_EQ(DayStrip::markOffset(23 * 60 + 59, 300), 298);
    EXPECT_DOUBLE_EQ(DayStrip::markOffset(720, 300), 149);
}

TEST(PanelTest, TrayIconShowsTheStateOfTheLastUpdate)
{
    // Two moments a minute apart; whether success comes before the attempt decides the error rows.
    const Moment t1 = Moment::fromUnix(1'700'000'000);
    const Moment t2 = t1.plusSeconds(60);
    struct Row
    {
        const char* name;
        bool testCopy, pushing;
        std::optional<Moment> attempt, success;
        std::optional<QString> error;
        const char* symbol;
    };
    // Test copy wins over pushing, pushing over an error; an error shows the warning only when
    // there is an attempt and the success is missing or earlier than it, while equal times or no
    // attempt show the normal symbol.
    const Row rows[] = {
        { "test copy", true, true, t2, t1, QStringLiteral("x"), "testtube.2" },
        { "pushing", false, true, t2, t1, QStringLiteral("x"), "arrow.triangle.2.circlepath" },
        { "never failed", false, false, t2, t1, std::nullopt, "camera.macro" },
        { "failed", false, false, t2, t1, QStringLiteral("x"), "exclamationmark.triangle" },
        { "succeeded after", false, false, t2, t2, QStringLiteral("x"), "camera.macro" },
        { "both absent", false, false, std::nullopt, std::nullopt, QStringLiteral("x"), "camera.macro" },
        { "one absent", false, false, t2, std::nullopt, QStringLiteral("x"), "exclamationmark.triangle" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DashState state;
        state.lastAttempt = row.attempt;
        state.lastSuccess = row.success;
        state.lastError = row.error;
        EXPECT_EQ(MenuBarIcon::symbol(row.testCopy, row.pushing, state), QString::fromLatin1(row.symbol));
        // Each expected symbol must also render to a non-null 22 by 22 pixmap.
        EXPECT_FALSE(MenuBarIcon::icon(QString::fromLatin1(row.symbol)).pixmap(22, 22).isNull());
    }
}

TEST(PanelTest, TVStatusLineSaysWhatTheFrameServiceKnows)
{
    using Link = FrameService::Link;
    vantrel::TVDeviceInfo named;
    named.name = QStringLiteral("Samsung Frame");
    vantrel::TVDeviceInfo nameless;
    const QString host = QStringLiteral("192.168.1.20");
    struct Row
    {
        const char* name;
        Link link;
        FrameService::Info info;
        std::optional<bool> artMode;
        QString host;
        QString text;
    };
    // No host wins over every link state; unknown shows the bare host; checking names the host
    // with an ellipsis; connected shows the TV's name, or the host when info is unread, with Art
    // Mode off when its state is unknown; an empty name stays empty; failed gives the link's
    // message.
    const Row rows[] = {
        { "no host", Link::connected(), named, true, QString(), QStringLiteral("No TV chosen") },
        { "never checked", Link::unknown(), std::nullopt, std::nullopt, host, host },
        { "checking", Link::checking(), std::nullopt, std::nullopt, host,
            QStringLiteral("Checking 192.168.1.20\u2026") },
        { "on", Link::connected(), named, true, host, QStringLiteral("Samsung Frame \u00b7 Art Mode on") },
        { "off", Link::connected(), named, false, host, QStringLiteral("Samsung Frame \u00b7 Art Mode off") },
        { "unread", Link::connected(), std::nullopt, std::nullopt, host,
            QStringLiteral("192.168.1.20 \u00b7 Art Mode off") },
        { "empty name", Link::connected(), nameless, true, host, QStringLiteral(" \u00b7 Art Mode on") },
        { "failed", Link::failed(QStringLiteral("no answer")), std::nullopt, std::nullopt, host,
            QStringLiteral("Can't reach the TV: no answer") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TVStatusLine::text(row.link, row.info, row.artMode, row.host), row.text);
    }
}
