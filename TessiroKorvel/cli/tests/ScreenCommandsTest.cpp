/*
 * Drives the screens, schedule and channel commands through CommandHarness against a fixed
 * household and checks their exact console output, exit codes and the calls recorded on the
 * harness's appleTV member. Home builds that household on top of Household. Each case makes a
 * fresh harness and model from Home's settings, so no state carries between rows. parseWhen, the
 * reader for --when, is also checked on its own against a fixed calendar and moment.
 */
#include "CommandHarness.h"

#include "TessiroKorvel/cli/ScreenCommands.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

// A household at Wednesday 25 March 2026, 09:00 in Berlin: a Frame whose timetable was stored
// out of order, and an Apple TV that is switched off and remembers a channel since deleted.
struct Home : Household
{
    // A dashboard channel named Morning, added to the settings' channels so Hall's weekday slot
    // can point at it.
    Channel kitchenLook;
    // Ids kept so the tests can store and read screen state for these screens once the settings
    // are in the model.
    QUuid hallID;
    QUuid loungeID;

    Home()
    {
        kitchenLook.name = QStringLiteral("Morning");
        kitchenLook.kind = Channel::Kind::dashboard();
        settings.channels.push_back(kitchenLook);
        settings.quietHours = false;
        Screen& hall = addFrame(QStringLiteral("Hall"), QStringLiteral("127.0.0.250"));
        Slot evening = slot(Slot::everyDay(), 22, 0, off);
        Slot weekday = slot(Slot::weekdays(), 7, 0, kitchenLook);
        // Day numbers run so that 2 is Monday and 4 is Wednesday, as the reports print them; this
        // slot shares the weekday slot's minute on Wednesday.
        Slot sameMinute = slot({ 4 }, 7, 0, dashboard);
        Slot lost = slot({ 2, 4 }, 12, 30, off);
        // Points the slot at an id found in no channel list, which the reports print as ?.
        lost.channel = QUuid::createUuid();
        // Stored out of order; the report lists the timetable by time, with the weekday slot ahead
        // of the Wednesday-only slot at the same minute.
        hall.schedule = { evening, weekday, sameMinute, lost };
        hallID = hall.id;
        Screen& lounge = addAppleTV(QStringLiteral("Lounge"));
        // Switched off, so the reports mark the lounge off and give its next change as no change.
        lounge.enabled = false;
        lounge.kind = Screen::Kind::appleTV(
            AppleTVRef { QStringLiteral("Lounge TV"), QStringLiteral("tv-1"), QStringLiteral("AA:BB"), std::nullopt });
        loungeID = lounge.id;
    }
};

} // namespace

TEST(ScreenCommandsTest, TheScreensReportShowsEachScreenAndEveryChannel)
{
    CommandHarness harness;
    Home home;
    AppModel& model = harness.make(home.settings);
    ScreenState lounge;
    lounge.channelID = QUuid::createUuid(); // a channel deleted since
    lounge.lastError = QStringLiteral("the Apple TV didn't answer");
    // Stored state gives the lounge a last error to print; its unknown channel id still reports as
    // nothing yet.
    model.storeScreenState(home.loungeID, lounge);

    // A stray extra word is ignored and the command still succeeds.
    EXPECT_EQ(harness.runCommand(CLI::screens, { QStringLiteral("screens"), QStringLiteral("extra") }), 0);
    // Hall's next change is the 12:30 slot with the unknown channel, printed as ?. The channel
    // list gives the three built-in channels first and Morning after them.
    EXPECT_EQ(harness.console.lines,
        (QStringList {
            QStringLiteral("Hall [frame 127.0.0.250]"),
            QStringLiteral("  should show: Dashboard   showing: nothing yet"),
            QStringLiteral("  next: Wed 12:30 -> ?"),
            QStringLiteral("  next dashboard update: Wed 09:00"),
            QStringLiteral("  timetable: Weekdays 07:00 Morning; Wed 07:00 Dashboard; Mon Wed 12:30 ?; Every day 22:00 "
                           "Off; otherwise Dashboard"),
            QStringLiteral("Lounge [apple tv \u201CLounge TV\u201D AA:BB] (switched off)"),
            QStringLiteral("  should show: Dashboard   showing: nothing yet   last error: the Apple TV didn't answer"),
            QStringLiteral("  timetable: none; otherwise Dashboard"),
            QStringLiteral("channels: Dashboard (Cards from the Easel), Off (Screens off), Pictures (The TV's own "
                           "pictures), Morning (Cards from the Easel)"),
        }));
}

TEST(ScreenCommandsTest, WithoutScreensTheReportSaysSoAndTheScheduleHasItsHeadingOnly)
{
    CommandHarness harness;
    Household home;
    AppModel& model = harness.make(home.settings);
    EXPECT_EQ(harness.runCommand(CLI::screens, { QStringLiteral("screens") }), 0);
    // With no screens, the report prints one hint line and still lists the channels.
    EXPECT_EQ(harness.console.lines,
        (QStringList { QStringLiteral("no screens (set up the Frame or add an Apple TV)"),
            QStringLiteral("channels: Dashboard (Cards from the Easel), Off (Screens off), Pictures (The TV's own "
                           "pictures)") }));

    harness.console.lines.clear();
    EXPECT_EQ(harness.runCommand(CLI::schedule, { QStringLiteral("schedule") }), 0);
    // schedule then prints only its at heading, formatted by the model's calendar from the harness
    // clock.
    EXPECT_EQ(harness.console.lines,
        QStringList { QStringLiteral("at ") + model.calendar().format(harness.now(), QStringLiteral("EEEEMMMdjmm"))
            + QLatin1Char(':') });
}

TEST(ScreenCommandsTest, TheScheduleReportsTheMomentAskedFor)
{
    struct Row
    {
        std::optional<QString> when;
        QStringList lines;
    };
    // At Thu 23:00 Hall is past its 22:00 Off slot, and its next change is Friday's 07:00 weekday
    // slot. The ISO moment falls on a Saturday morning, so the next change skips the weekend to
    // Monday's Morning.
    const Row rows[] = {
        { std::nullopt,
            { QStringLiteral("  Hall: Dashboard   next: Wed 12:30 -> ?"),
                QStringLiteral("  Lounge (off): Dashboard   next: no change") } },
        { QStringLiteral("Thu 23:00"),
            { QStringLiteral("  Hall: Off   next: Fri 07:00 -> Morning"),
                QStringLiteral("  Lounge (off): Dashboard   next: no change") } },
        { QStringLiteral("2026-03-28T08:00"),
            { QStringLiteral("  Hall: Off   next: Mon 07:00 -> Morning"),
                QStringLiteral("  Lounge (off): Dashboard   next: no change") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.when.value_or(QStringLiteral("now")).toStdString());
        CommandHarness harness;
        harness.make(Home().settings);
        std::map<QString, QString> opts;
        if (row.when)
            opts[QStringLiteral("--when")] = *row.when;
        EXPECT_EQ(harness.runCommand(CLI::schedule, { QStringLiteral("schedule") }, opts), 0);
        ASSERT_EQ(harness.console.lines.size(), 3);
        EXPECT_TRUE(harness.console.lines.first().startsWith(QStringLiteral("at ")));
        EXPECT_EQ(harness.console.lines.mid(1), row.lines);
    }

    CommandHarness harness;
    harness.make(Home().settings);
    // A bare hour is refused with exit 2 and the --when usage line.
    EXPECT_EQ(harness.runCommand(
                  CLI::schedule, { QStringLiteral("schedule") }, { { QStringLiteral("--when"), QStringLiteral("7") } }),
        2);
    EXPECT_EQ(harness.console.lines,
        QStringList { QStringLiteral("--when is like \"Mon 07:00\", \"07:00\" or 2026-11-02T07:00") });
}

TEST(ScreenCommandsTest, WhenValuesAreReadAsTheGrammarSays)
{
    const LocalCalendar calendar(QStringLiteral("Europe/Berlin"), QStringLiteral("en_GB"));
    const Moment now = *calendar.date(2026, 3, 25, 9, 0); // a Wednesday
    // Builds the expected moments in the same calendar, with seconds defaulting to zero.
    const auto on = [&](int month, int day, int hour, int minute, int second = 0) {
        return calendar.date(2026, month, day, hour, minute, second);
    };
    struct Row
    {
        const char* text;
        std::optional<Moment> expected;
    };
    // Day words are a full name or a three-letter short form in any letter case and must come
    // before the time. A named day moves forward to its next occurrence from the Wednesday now, so
    // Mon lands five days on and Tue six, while wed, like a bare time, stays today even when the
    // hour has passed. A first word such as Mo or Someday, or a newline between the parts, is
    // refused.
    const Row rows[] = {
        { "07:00", on(3, 25, 7, 0) }, // earlier today stays today
        { "Mon 07:00", on(3, 30, 7, 0) },
        { "wed 07:00", on(3, 25, 7, 0) },
        { "monday 7:5", on(3, 30, 7, 5) },
        { "MONDAY   7:05", on(3, 30, 7, 5) },
        { "Sat and then 21:15", on(3, 28, 21, 15) }, // words between the day and the time are ignored
        { "  Tue 07:00  ", on(3, 31, 7, 0) },
        { "07::00", on(3, 25, 7, 0) },
        { "x:07:y:00", on(3, 25, 7, 0) },
        { "+7:+0", on(3, 25, 7, 0) },
        { "2026-11-02T07:00", calendar.date(2026, 11, 2, 7, 0) },
        { "2026-11-02T07:00:30", calendar.date(2026, 11, 2, 7, 0, 30) },
        { "07:00:30", std::nullopt },
        { "7", std::nullopt },
        { "Mo 07:00", std::nullopt },
        { "07:00 Mon", std::nullopt },
        { "2026-11-02", std::nullopt },
        { "2026-02-30T07:00", std::nullopt },
        { "2026-11-02T07:00Z", std::nullopt },
        { "24:00", std::nullopt },
        { "07:60", std::nullopt },
        { "-1:00", std::nullopt },
        { "99999999999:00", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "Mon\n07:00", std::nullopt },
        { "Someday 07:00", std::nullopt },
    };
    // Times are read loosely around the colon, as 07::00, x:07:y:00 and +7:+0 show. A third number
    // outside the ISO form, a minus sign, hour 24, minute 60 or an overflowing hour is refused.
    // The ISO form needs its T time, allows seconds, and refuses a trailing Z or a day the month
    // lacks.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CLI::parseWhen(QString::fromUtf8(row.text), now, calendar), row.expected);
    }
    // Not a byte of UTF-8: read as replacement characters, and refused like any other word.
    EXPECT_EQ(CLI::parseWhen(QString::fromUtf8("\xff\xfe 07:00"), now, calendar), std::nullopt);
}

TEST(ScreenCommandsTest, AChannelIsPutOnTheScreenNamed)
{
    struct Row
    {
        const char* name;
        QStringList words;
        int status;
        QStringList lines;
        QStringList calls = {};
    };
    // Screens match by their name or the device's own name and channels by their name, without
    // regard to letter case. Off is sent as a sleep call. A miss exits 2 with the known names and
    // makes no call, and too few words print only the usage line.
    const Row rows[] = {
        { "by name, letter case aside", { QStringLiteral("lounge"), QStringLiteral("OFF") }, 0,
            { QStringLiteral("Lounge: Off") }, { QStringLiteral("sleep Lounge") } },
        { "by the Apple TV's own name", { QStringLiteral("lounge tv"), QStringLiteral("Off") }, 0,
            { QStringLiteral("Lounge: Off") }, { QStringLiteral("sleep Lounge") } },
        { "an empty screen word", { QString(), QStringLiteral("Off") }, 2,
            { QStringLiteral("no screen  (screens: Hall, Lounge)") } },
        { "an unknown screen", { QStringLiteral("Loung"), QStringLiteral("Off") }, 2,
            { QStringLiteral("no screen Loung (screens: Hall, Lounge)") } },
        { "an unknown channel", { QStringLiteral("Hall"), QStringLiteral("News") }, 2,
            { QStringLiteral("no channel News (channels: Dashboard, Off, Pictures, Morning)") } },
        { "no channel word", { QStringLiteral("Hall") }, 2, { QStringLiteral("channel SCREEN CHANNEL") } },
        { "no words at all", {}, 2, { QStringLiteral("channel SCREEN CHANNEL") } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CommandHarness harness;
        Home home;
        // Home leaves the lounge switched off; these rows turn it on.
        home.settings.screens[1].enabled = true;
        AppModel& model = harness.make(home.settings);
        EXPECT_EQ(harness.runCommand(CLI::channel, QStringList { QStringLiteral("channel") } + row.words), row.status);
        EXPECT_EQ(harness.console.lines, row.lines);
        EXPECT_EQ(harness.appleTV->calls, row.calls);
        // On success, the model records Off as the channel the lounge now shows.
        if (row.status == 0)
            EXPECT_EQ(model.screenState(home.loungeID).channelID, home.off.id);
    }
}

TEST(ScreenCommandsTest, AFailedSwitchPrintsTheScreensError)
{
    CommandHarness harness;
    Home home;
    home.settings.screens[1].enabled = true;
    // Makes the harness's play call fail with this message.
    harness.appleTV->failures[QStringLiteral("play")] = QStringLiteral("no such app");
    harness.make(home.settings);
    // The command exits 1 and prints the screen's error, and the harness's printed log carries the
    // longer line naming the screen and the channel.
    EXPECT_EQ(harness.runCommand(
                  CLI::channel, { QStringLiteral("channel"), QStringLiteral("Lounge"), QStringLiteral("Pictures") }),
        1);
    EXPECT_EQ(
        harness.console.lines, QStringList { QStringLiteral("error: the Apple TV said: no such app (Lounge TV)") });
    EXPECT_TRUE(harness.printed.contains(
        QStringLiteral("! Lounge: couldn't switch to Pictures: the Apple TV said: no such app (Lounge TV)")))
        << harness.printed.join(QLatin1Char('\n')).toStdString();
}
