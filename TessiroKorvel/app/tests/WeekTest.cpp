#include "AppHarness.h"

#include <QDate>

#include <algorithm>
#include <tuple>

using namespace korvel;
using namespace korvel::testing;
using vantrel::testing::FakeFrameTv;

namespace {

// The wall clock read minute by minute: when each timetable change takes effect, worked out
// without asking the calendar to set a time. A change at wall time X on day D takes effect at
// the first minute whose reading is at or after (D, X), so a time the clocks skip lands on
// the next one that exists.
class WallClock
{
public:
    WallClock(const LocalCalendar& calendar, Moment from, int minutes)
        : m_from(from)
    {
        for (int i = 0; i < minutes; ++i) {
            const LocalCalendar::Parts p = calendar.parts(from.plusSeconds(60.0 * i));
            m_readings.push_back(key(QDate(p.year, p.month, p.day), p.hour * 60 + p.minute));
            m_parts.push_back(p);
        }
    }

    static qint64 key(QDate day, int minuteOfDay) { return day.toJulianDay() * 1440 + minuteOfDay; }
    int size() const { return int(m_readings.size()); }
    Moment at(int minute) const { return m_from.plusSeconds(60.0 * minute); }
    const LocalCalendar::Parts& parts(int minute) const { return m_parts[std::size_t(minute)]; }
    // None when the change falls outside the minutes read.
    std::optional<int> effect(QDate day, int minuteOfDay) const
    {
        const auto it = std::lower_bound(m_readings.begin(), m_readings.end(), key(day, minuteOfDay));
        if (it == m_readings.begin() || it == m_readings.end())
            return std::nullopt;
        return int(it - m_readings.begin());
    }
    QDate firstDay() const { return QDate(m_parts.front().year, m_parts.front().month, m_parts.front().day); }
    QDate lastDay() const { return QDate(m_parts.back().year, m_parts.back().month, m_parts.back().day); }

private:
    Moment m_from;
    std::vector<qint64> m_readings;
    std::vector<LocalCalendar::Parts> m_parts;
};

struct Change
{
    int minute; // on the wall clock's count
    QUuid channel;
};

// The changes of one timetable that alter the channel after `start`, and the channel at it.
std::pair<QUuid, std::vector<Change>> expectedChanges(const WallClock& wall, const Screen& screen, int start)
{
    struct Effect
    {
        int minute;
        std::size_t order;
        QUuid channel;
    };
    std::vector<Effect> effects;
    std::size_t order = 0;
    for (QDate day = wall.firstDay(); day <= wall.lastDay(); day = day.addDays(1)) {
        const int weekday = day.dayOfWeek() % 7 + 1; // 1 = Sunday
        for (const Slot& slot : screen.schedule) {
            ++order;
            if (!slot.days.contains(weekday))
                continue;
            if (const std::optional<int> at = wall.effect(day, slot.minute))
                effects.push_back({ *at, order, slot.channel });
        }
    }
    std::sort(effects.begin(), effects.end(),
        [](const Effect& a, const Effect& b) { return std::tie(a.minute, a.order) < std::tie(b.minute, b.order); });
    QUuid current = screen.defaultChannel;
    std::vector<Change> changes;
    for (std::size_t i = 0; i < effects.size(); ++i) {
        // Of several changes at one minute the last in the timetable holds.
        if (i + 1 < effects.size() && effects[i + 1].minute == effects[i].minute)
            continue;
        if (effects[i].minute <= start)
            current = effects[i].channel;
        else if (effects[i].channel != (changes.empty() ? current : changes.back().channel))
            changes.push_back({ effects[i].minute, effects[i].channel });
    }
    return { current, changes };
}

struct Week
{
    const char* zone;
    int year, month, day; // a Wednesday; the clocks change on the Sunday after
    int skippedHour, skippedMinute; // a wall time that does not exist on that Sunday
    bool quietHours;
};

std::ostream& operator<<(std::ostream& out, const Week& week)
{
    return out << week.zone;
}

class WeekTest : public ::testing::TestWithParam<Week>
{
};

} // namespace

TEST_P(WeekTest, EveryScreenFollowsItsTimetableThroughTheClockChange)
{
    const Week week = GetParam();
    AppHarness harness(QString::fromLatin1(week.zone), QStringLiteral("en_GB"));
    FakeFrameTv& livingTv = harness.addTv("02:00:00:00:00:0a");
    FakeFrameTv& kitchenTv = harness.addTv("02:00:00:00:00:0b");
    Household home;
    home.settings.quietHours = week.quietHours;
    home.settings.slideshow = SlideshowChoice::off;
    const std::set<int> weekdays { 2, 3, 4, 5, 6 };
    const std::set<int> sundayToThursday { 1, 2, 3, 4, 5 };
    Screen& living = home.addFrame(QStringLiteral("Living room"), livingTv.host(), QStringLiteral("02:00:00:00:00:0a"));
    living.schedule = { slot(Slot::everyDay(), 7, 0, home.dashboard), slot(Slot::everyDay(), 22, 0, home.off),
        slot({ 1 }, week.skippedHour, week.skippedMinute, home.pictures) };
    // The kitchen shows its dashboard from Friday evening to Sunday night, through the change.
    Screen& kitchen = home.addFrame(QStringLiteral("Kitchen"), kitchenTv.host(), QStringLiteral("02:00:00:00:00:0b"));
    kitchen.schedule = { slot(weekdays, 6, 30, home.dashboard), slot(weekdays, 9, 0, home.pictures),
        slot(weekdays, 17, 0, home.dashboard), slot(sundayToThursday, 23, 30, home.off),
        slot({ 7 }, 8, 0, home.dashboard) };
    Screen& den = home.addAppleTV(QStringLiteral("Den"));
    den.schedule = { slot(Slot::everyDay(), 8, 0, home.pictures), slot(Slot::everyDay(), 18, 0, home.dashboard),
        slot(Slot::everyDay(), 23, 0, home.off) };
    const std::vector<Screen> screens = home.settings.screens;

    const Moment start = harness.at(week.year, week.month, week.day, 0, 0);
    const int days = 7;
    // Read from eight days before, so the channel in force at the start is known.
    const Moment readFrom = start.plusSeconds(-8 * 86400.0);
    const WallClock wall(harness.calendar, readFrom, (8 + days) * 1440 + 60);
    const int startMinute = 8 * 1440;
    const int endMinute = startMinute + days * 1440 - 60; // the week, less the last hour (a clock change)
    const Moment end = wall.at(endMinute);

    harness.setNow(start);
    AppModel& model = harness.make(home.settings);
    model.startScheduler();
    harness.advanceTo(end);

    // What the timetables ask for, screen by screen.
    struct Expected
    {
        int minute;
        std::size_t screen;
        QUuid channel;
        QUuid previous;
    };
    std::vector<Expected> expected;
    std::map<QString, std::vector<Change>> changesOf;
    std::map<QString, QUuid> channelAtEnd;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const auto [initial, changes] = expectedChanges(wall, screens[i], startMinute);
        expected.push_back({ startMinute, i, initial, QUuid() });
        QUuid previous = initial;
        QUuid last = initial;
        for (const Change& change : changes) {
            if (change.minute > endMinute)
                break;
            expected.push_back({ change.minute, i, change.channel, previous });
            previous = last = change.channel;
            changesOf[screens[i].name].push_back(change);
        }
        channelAtEnd[screens[i].name] = last;
    }
    std::stable_sort(expected.begin(), expected.end(), [](const Expected& a, const Expected& b) {
        return std::tie(a.minute, a.screen) < std::tie(b.minute, b.screen);
    });
    auto name = [&](const QUuid& channel) { return home.settings.channelWithID(channel)->name; };

    // The activity log: each switch at its minute, with the Frame's power lines.
    QStringList lines;
    for (const Expected& e : expected) {
        const Screen& screen = screens[e.screen];
        lines << screen.name + QStringLiteral(": ") + name(e.channel) + QStringLiteral(" (schedule)");
        if (!screen.kind.frameRef())
            continue;
        if (e.channel == home.off.id)
            lines << screen.name + QStringLiteral("'s screen is off");
        else if (e.previous == home.off.id)
            lines << screen.name + QStringLiteral(" is on, in Art Mode");
    }
    const QStringList logged = harness.logLines();
    ASSERT_LE(logged.size(), AppModel::activityLimit);
    EXPECT_EQ(logged, lines);
    EXPECT_TRUE(harness.errorLines().isEmpty()) << harness.errorLines().join(QLatin1Char('\n')).toStdString();

    // Each switch happened in the minute its change took effect: the first tick after it.
    std::vector<std::pair<QString, Moment>> switches;
    for (auto it = model.activity().rbegin(); it != model.activity().rend(); ++it)
        if (it->text.endsWith(QStringLiteral(" (schedule)")))
            switches.emplace_back(it->text, it->date);
    ASSERT_EQ(switches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Moment due = wall.at(expected[i].minute);
        SCOPED_TRACE(switches[i].first.toStdString() + " due "
            + harness.calendar.formatPattern(due, QStringLiteral("EEE HH:mm")).toStdString());
        EXPECT_GE(switches[i].second, due);
        EXPECT_LT(switches[i].second, due.plusSeconds(60));
    }

    // Dashboards: one push on every half hour outside the quiet hours while they are shown, and
    // one when they come on.
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name.toStdString());
        std::vector<Moment> pushed;
        int switchedIn = 0;
        for (const UpdateScript::Show& show : harness.updates->shows) {
            if (show.screen != screen.name)
                continue;
            if (show.reason == QStringLiteral("schedule"))
                pushed.push_back(show.at);
            else if (show.reason == QStringLiteral("Dashboard"))
                ++switchedIn;
            else
                ADD_FAILURE() << "pushed for " << show.reason.toStdString();
        }
        std::vector<int> due;
        int expectedSwitchIns = 0;
        QUuid showing = expectedChanges(wall, screen, startMinute).first;
        std::vector<Change> changes = changesOf[screen.name];
        changes.push_back({ endMinute + 1, QUuid() });
        int from = startMinute;
        expectedSwitchIns += showing == home.dashboard.id;
        for (const Change& change : changes) {
            if (showing == home.dashboard.id) {
                for (int m = from + 1; m < change.minute; ++m) {
                    const LocalCalendar::Parts& p = wall.parts(m);
                    const bool quiet = week.quietHours && (p.hour >= 23 || p.hour < 6);
                    if (p.minute % 30 == 0 && !quiet)
                        due.push_back(m);
                }
            }
            showing = change.channel;
            from = change.minute;
            expectedSwitchIns += change.minute <= endMinute && showing == home.dashboard.id;
        }
        EXPECT_EQ(switchedIn, expectedSwitchIns);
        ASSERT_EQ(pushed.size(), due.size());
        for (std::size_t i = 0; i < due.size(); ++i) {
            EXPECT_GE(pushed[i], wall.at(due[i])) << i;
            EXPECT_LT(pushed[i], wall.at(due[i]).plusSeconds(60)) << i;
        }
    }

    // The bookkeeping file says what each screen shows, and the Frames that are off are in standby.
    const DashState onDisk = harness.stateOnDisk();
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name.toStdString());
        EXPECT_EQ(onDisk.screens.at(screenKey(screen.id)).channelID, channelAtEnd[screen.name]);
    }
    EXPECT_EQ(QString::fromStdString(livingTv.state.device.value("PowerState", "")),
        channelAtEnd[QStringLiteral("Living room")] == home.off.id ? QStringLiteral("standby") : QStringLiteral("on"));
    EXPECT_EQ(QString::fromStdString(kitchenTv.state.device.value("PowerState", "")),
        channelAtEnd[QStringLiteral("Kitchen")] == home.off.id ? QStringLiteral("standby") : QStringLiteral("on"));
    EXPECT_FALSE(kitchenTv.seen.requests.empty()); // the hung pictures went through the art channel
}

INSTANTIATE_TEST_SUITE_P(ClockChanges, WeekTest,
    ::testing::Values(
        // The clocks go from 02:00 to 03:00 on Sunday 29 March, inside the quiet hours.
        Week { "Europe/Berlin", 2026, 3, 25, 2, 30, true },
        // Midnight is skipped on Sunday 6 September; no quiet hours, so the dashboards are
        // pushed right through that night.
        Week { "America/Santiago", 2026, 9, 2, 0, 30, false }),
    [](const ::testing::TestParamInfo<Week>& info) {
        return std::string(info.param.zone).substr(std::string(info.param.zone).find('/') + 1);
    });
