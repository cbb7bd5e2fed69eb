#include "TessiroKorvel/model/Timetable.h"

#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <limits>
#include <tuple>

using namespace korvel;

namespace {

const QUuid channelA = QUuid::fromString(QStringLiteral("{AAAAAAAA-0000-4000-8000-000000000001}"));
const QUuid channelB = QUuid::fromString(QStringLiteral("{BBBBBBBB-0000-4000-8000-000000000002}"));
const QUuid channelC = QUuid::fromString(QStringLiteral("{CCCCCCCC-0000-4000-8000-000000000003}"));
const QUuid everyday = QUuid::fromString(QStringLiteral("{DDDDDDDD-0000-4000-8000-000000000004}"));

Slot slot(std::set<int> days, int hour, int minute, QUuid channel)
{
    Slot s;
    s.id = QUuid::createUuid();
    s.days = std::move(days);
    s.minute = hour * 60 + minute;
    s.channel = channel;
    return s;
}

Screen screenWith(std::vector<Slot> schedule)
{
    Screen screen;
    screen.id = QUuid::createUuid();
    screen.name = QStringLiteral("Kitchen");
    screen.schedule = std::move(schedule);
    screen.defaultChannel = everyday;
    return screen;
}

Moment utc(const char* iso)
{
    return Moment::fromDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

QString name(const QUuid& channel)
{
    if (channel == channelA)
        return QStringLiteral("A");
    if (channel == channelB)
        return QStringLiteral("B");
    if (channel == channelC)
        return QStringLiteral("C");
    if (channel == everyday)
        return QStringLiteral("everyday");
    return channel.toString();
}

// A wall-clock reading as minutes on a running count of calendar days, so readings
// compare in calendar order and subtract to wall-clock minutes.
qint64 wallMinutes(int year, int month, int day, int minuteOfDay)
{
    return QDate(year, month, day).toJulianDay() * 1440 + minuteOfDay;
}

qint64 wallMinutesOf(const LocalCalendar::Parts& p)
{
    return wallMinutes(p.year, p.month, p.day, p.hour * 60 + p.minute);
}

// An independent account of when slots take effect: read the wall clock minute by
// minute, and let a slot at wall time X on day D take effect at the first minute whose
// reading is at or after (D, X). A skipped time thus lands on the next existing one
// and a repeated one on its first occurrence, without asking the calendar to set times.
// Hours whose ends read exactly an hour apart hold no clock change, so their minutes
// follow from the reading at the start; only the hours around a change are read minute
// by minute.
class WallClockOracle
{
public:
    WallClockOracle(const LocalCalendar& calendar, Moment from, Moment to)
        : m_calendar(calendar)
        , m_from(from)
    {
        qint64 highest = std::numeric_limits<qint64>::min();
        const auto record = [&](qint64 reading) {
            highest = std::max(highest, reading);
            m_highestSoFar.push_back(highest);
        };
        qint64 hourStart = wallMinutesOf(calendar.parts(from));
        Moment t = from;
        for (; t.plusSeconds(3600) <= to; t = t.plusSeconds(3600)) {
            const qint64 hourEnd = wallMinutesOf(calendar.parts(t.plusSeconds(3600)));
            for (int minute = 0; minute < 60; ++minute)
                record(hourEnd - hourStart == 60 ? hourStart + minute
                                                 : wallMinutesOf(calendar.parts(t.plusSeconds(60.0 * minute))));
            hourStart = hourEnd;
        }
        for (; t <= to; t = t.plusSeconds(60))
            record(wallMinutesOf(calendar.parts(t)));
    }

    std::optional<Moment> effect(int year, int month, int day, int minuteOfDay) const
    {
        const qint64 key = wallMinutes(year, month, day, minuteOfDay);
        const auto it = std::lower_bound(m_highestSoFar.begin(), m_highestSoFar.end(), key);
        if (it == m_highestSoFar.begin() || it == m_highestSoFar.end())
            return std::nullopt; // outside the scanned stretch
        return m_from.plusSeconds(60.0 * double(it - m_highestSoFar.begin()));
    }

    struct Change
    {
        Moment date;
        QUuid channel;
        std::size_t order; // day, then place in the schedule
    };

    // Every slot's effect on every day whose noon lies in [first, last].
    std::vector<Change> changes(const std::vector<Slot>& schedule, Moment first, Moment last) const
    {
        std::vector<Change> out;
        std::size_t order = 0;
        for (Moment noon = first; noon <= last; noon = noon.plusSeconds(86400)) {
            const LocalCalendar::Parts p = m_calendar.parts(noon);
            for (const Slot& s : schedule) {
                ++order;
                if (!s.days.contains(p.weekday))
                    continue;
                if (const auto at = effect(p.year, p.month, p.day, s.minute))
                    out.push_back({ *at, s.channel, order });
            }
        }
        std::sort(out.begin(), out.end(),
            [](const Change& a, const Change& b) { return std::tie(a.date, a.order) < std::tie(b.date, b.order); });
        return out;
    }

private:
    LocalCalendar m_calendar;
    Moment m_from;
    std::vector<qint64> m_highestSoFar;
};

struct Transition
{
    const char* zone;
    const char* name;
    int year, month, day; // the local day of the change
};

std::ostream& operator<<(std::ostream& out, const Transition& t)
{
    return out << t.zone << " " << t.name;
}

const Transition transitions[] = {
    { "Europe/Berlin", "spring", 2026, 3, 29 },
    { "Europe/Berlin", "autumn", 2026, 10, 25 },
    { "America/New_York", "spring", 2026, 3, 8 },
    { "America/New_York", "autumn", 2026, 11, 1 },
    { "America/Santiago", "midnight skipped", 2026, 9, 6 },
    { "America/Santiago", "hour before midnight repeated", 2026, 4, 4 },
    { "Australia/Lord_Howe", "half hour forward", 2026, 10, 4 },
    { "Australia/Lord_Howe", "half hour back", 2026, 4, 5 },
};

// Timetables that put slots in and around every kind of change, on every weekday.
std::vector<std::pair<const char*, std::vector<Slot>>> timetables()
{
    std::vector<Slot> dense;
    const int times[][2]
        = { { 0, 0 }, { 0, 30 }, { 1, 30 }, { 1, 45 }, { 2, 0 }, { 2, 30 }, { 3, 0 }, { 7, 0 }, { 23, 30 } };
    const QUuid channels[] = { channelA, channelB, channelC };
    int n = 0;
    for (int day = 1; day <= 7; ++day) {
        for (const auto& time : times) {
            // Each weekday gets a different mix, so a slot landing on the wrong day shows.
            if ((day + n) % 3 != 0)
                dense.push_back(slot({ day }, time[0], time[1], channels[(day + n) % 3]));
            ++n;
        }
    }
    dense.push_back(slot({ 1, 2, 3, 4, 5, 6, 7 }, 2, 15, channelC));
    return {
        { "dense", dense },
        { "one weekday", { slot({ 3 }, 8, 0, channelA), slot({ 3 }, 20, 0, channelB) } },
        { "skipped and repeated times only",
            { slot({ 1, 2, 3, 4, 5, 6, 7 }, 2, 30, channelA), slot({ 1, 2, 3, 4, 5, 6, 7 }, 0, 0, channelB),
                slot({ 1, 7 }, 1, 30, channelC), slot({ 1, 7 }, 23, 30, channelA) } },
        { "tie at one minute", { slot({ 1, 2, 3, 4, 5, 6, 7 }, 2, 30, channelA), slot({ 1 }, 2, 30, channelB) } },
    };
}

} // namespace

class TimetableAcrossClockChanges : public ::testing::TestWithParam<Transition>
{
};

TEST_P(TimetableAcrossClockChanges, ChannelInForceAndNextChangeFollowTheWallClock)
{
    const Transition& t = GetParam();
    const LocalCalendar calendar(QString::fromLatin1(t.zone), QStringLiteral("en_US"));
    const Moment change = *calendar.date(t.year, t.month, t.day, 12, 0);
    const Moment scanFrom = *calendar.addingDays(change, -13);
    const Moment scanTo = *calendar.addingDays(change, 13);
    const WallClockOracle oracle(calendar, scanFrom, scanTo);

    for (const auto& [label, schedule] : timetables()) {
        SCOPED_TRACE(label);
        const Screen screen = screenWith(schedule);
        const auto changes
            = oracle.changes(schedule, *calendar.addingDays(change, -11), *calendar.addingDays(change, 11));

        // The channel in force only changes at a slot's effect, so checking at, just before
        // and between the effects over the days around the change checks every moment.
        const Moment nearFrom = *calendar.addingDays(change, -2);
        const Moment nearTo = *calendar.addingDays(change, 2);
        std::vector<Moment> probes;
        for (std::size_t i = 0; i < changes.size(); ++i) {
            const Moment at = changes[i].date;
            if (at < nearFrom || at > nearTo)
                continue;
            probes.push_back(at.plusSeconds(-1));
            probes.push_back(at);
            if (i + 1 < changes.size())
                probes.push_back(
                    Moment::fromReference((at.sinceReference() + changes[i + 1].date.sinceReference()) / 2));
        }
        // And every hour from the day before the change to the day after it.
        for (Moment at = *calendar.addingDays(calendar.startOfDay(change), -1);
             at < *calendar.addingDays(calendar.startOfDay(change), 2); at = at.plusSeconds(3600))
            probes.push_back(at);
        // Effects often fall on the hour: check each moment once.
        std::sort(probes.begin(), probes.end());
        probes.erase(std::unique(probes.begin(), probes.end()), probes.end());

        for (const Moment probe : probes) {
            QUuid expected = screen.defaultChannel;
            for (const auto& c : changes) {
                if (c.date <= probe)
                    expected = c.channel;
            }
            std::optional<ScheduleChange> expectedNext;
            for (const auto& c : changes) {
                if (c.date > probe && c.channel != expected) {
                    expectedNext = ScheduleChange { c.date, c.channel };
                    break;
                }
            }
            SCOPED_TRACE(probe.toDateTime().toString(Qt::ISODate).toStdString());
            EXPECT_EQ(name(channelInForce(screen, probe, calendar)), name(expected));
            const auto next = resolveSchedule(screen, probe, calendar);
            ASSERT_EQ(next.has_value(), expectedNext.has_value());
            if (next) {
                EXPECT_EQ(next->date.toDateTime(), expectedNext->date.toDateTime());
                EXPECT_EQ(name(next->channel), name(expectedNext->channel));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, TimetableAcrossClockChanges, ::testing::ValuesIn(transitions), [](const auto& info) {
    std::string n = std::string(info.param.zone) + "_" + info.param.name;
    std::replace_if(
        n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return n;
});

TEST(TimetableTest, SlotsTakeEffectAtTheWallTimesOfClockChangeDays)
{
    struct Row
    {
        const char* zone;
        int hour, minute; // every day
        const char* dayBefore; // a moment the day before, UTC
        const char* expected; // the next effect, UTC
    };
    const Row rows[] = {
        { "Europe/Berlin", 2, 30, "2026-03-28T12:00:00Z", "2026-03-29T01:00:00Z" }, // skipped: 03:00 CEST
        { "Europe/Berlin", 7, 0, "2026-03-28T12:00:00Z", "2026-03-29T05:00:00Z" }, // still 07:00 local
        { "Europe/Berlin", 2, 30, "2026-10-24T12:00:00Z", "2026-10-25T00:30:00Z" }, // repeated: the first
        { "America/New_York", 2, 30, "2026-03-07T18:00:00Z", "2026-03-08T07:00:00Z" },
        { "America/New_York", 1, 30, "2026-10-31T18:00:00Z", "2026-11-01T05:30:00Z" },
        { "America/Santiago", 0, 0, "2026-09-05T16:00:00Z", "2026-09-06T04:00:00Z" }, // midnight skipped: 01:00
        { "America/Santiago", 23, 30, "2026-04-04T16:00:00Z", "2026-04-05T02:30:00Z" }, // first 23:30
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + row.expected);
        const LocalCalendar calendar(QString::fromLatin1(row.zone), QStringLiteral("en_US"));
        // A second slot a little later keeps the channel changing every day.
        const Screen screen = screenWith({ slot({ 1, 2, 3, 4, 5, 6, 7 }, row.hour, row.minute, channelA),
            slot({ 1, 2, 3, 4, 5, 6, 7 }, 12, 0, channelB) });
        const Moment probe = utc(row.dayBefore);
        ASSERT_EQ(name(channelInForce(screen, probe, calendar)), QStringLiteral("B"));
        const auto next = resolveSchedule(screen, probe, calendar);
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->date, utc(row.expected));
        EXPECT_EQ(next->channel, channelA);
        EXPECT_EQ(name(channelInForce(screen, next->date, calendar)), QStringLiteral("A"));
        EXPECT_EQ(name(channelInForce(screen, next->date.plusSeconds(-1), calendar)), QStringLiteral("B"));
    }
}

TEST(TimetableTest, LooksBackAcrossTheWeek)
{
    const LocalCalendar calendar(QStringLiteral("Europe/Berlin"), QStringLiteral("en_US"));
    const Moment monday = *calendar.date(2026, 6, 8, 10, 0);
    const Slot morning = slot({ 3 }, 8, 0, channelA); // Tuesdays
    const Slot evening = slot({ 3 }, 20, 0, channelB);

    Screen both = screenWith({ morning, evening });
    EXPECT_EQ(channelInForce(both, monday, calendar), channelB);
    EXPECT_EQ(resolveSchedule(both, monday, calendar), (ScheduleChange { *calendar.date(2026, 6, 9, 8, 0), channelA }));

    // With the morning slot alone, last Tuesday's change still holds and nothing comes next.
    Screen alone = screenWith({ morning });
    EXPECT_EQ(channelInForce(alone, monday, calendar), channelA);
    EXPECT_FALSE(resolveSchedule(alone, monday, calendar).has_value());
}

TEST(TimetableTest, EverydayChannelAndEdgesOfTheRule)
{
    const LocalCalendar calendar(QStringLiteral("America/New_York"), QStringLiteral("en_US"));
    const Moment wednesdayNine = *calendar.date(2026, 6, 10, 9, 0);

    const Screen empty = screenWith({});
    EXPECT_TRUE(slotOccurrences(empty.schedule, wednesdayNine, calendar).empty());
    EXPECT_EQ(channelInForce(empty, wednesdayNine, calendar), everyday);
    EXPECT_FALSE(resolveSchedule(empty, wednesdayNine, calendar).has_value());

    // A slot without days never occurs.
    const Screen never = screenWith({ slot({}, 9, 0, channelA) });
    EXPECT_TRUE(slotOccurrences(never.schedule, wednesdayNine, calendar).empty());
    EXPECT_EQ(channelInForce(never, wednesdayNine, calendar), everyday);

    // A slot at exactly `now` is in force and not the next change.
    const Screen nine = screenWith({ slot({ 4 }, 9, 0, channelA), slot({ 4 }, 17, 0, channelB) });
    EXPECT_EQ(channelInForce(nine, wednesdayNine, calendar), channelA);
    EXPECT_EQ(resolveSchedule(nine, wednesdayNine, calendar),
        (ScheduleChange { *calendar.date(2026, 6, 10, 17, 0), channelB }));

    // Slots that only switch to the channel already shown bring no change.
    const Screen same = screenWith({ slot({ 2, 4, 6 }, 7, 0, everyday) });
    EXPECT_FALSE(resolveSchedule(same, *calendar.date(2026, 6, 1, 6, 0), calendar).has_value());

    // Slots outside the valid ranges are skipped, and nothing fails.
    const Screen odd = screenWith({ slot({ 0, 8, -3 }, 9, 0, channelA), slot({ 4 }, 25, 0, channelB), [] {
                                       Slot s = slot({ 4 }, 0, 0, channelC);
                                       s.minute = -30;
                                       return s;
                                   }() });
    EXPECT_EQ(channelInForce(odd, wednesdayNine, calendar), everyday);
    EXPECT_FALSE(resolveSchedule(odd, wednesdayNine, calendar).has_value());
}

TEST(TimetableTest, LaterSlotWinsATieFromItsMinuteOn)
{
    const LocalCalendar calendar(QStringLiteral("Europe/Berlin"), QStringLiteral("en_US"));
    const Screen screen
        = screenWith({ slot({ 4 }, 18, 0, everyday), slot({ 4 }, 18, 0, channelA), slot({ 4 }, 18, 0, channelB) });
    const Moment before = *calendar.date(2026, 6, 10, 17, 0);
    const Moment at = *calendar.date(2026, 6, 10, 18, 0);
    EXPECT_EQ(channelInForce(screen, at, calendar), channelB);
    // Before the minute, the next change is the first of them that differs from what is shown.
    EXPECT_EQ(channelInForce(screen, before, calendar), channelB); // from last Wednesday
    EXPECT_EQ(resolveSchedule(screen, before, calendar), (ScheduleChange { at, everyday }));

    const auto occurrences = slotOccurrences(screen.schedule, at, calendar);
    ASSERT_EQ(occurrences.size(), 9u); // three slots on three Wednesdays
    EXPECT_EQ(occurrences[3].date, at);
    EXPECT_EQ(occurrences[3].slot.channel, everyday);
    EXPECT_EQ(occurrences[5].slot.channel, channelB);
    EXPECT_TRUE(std::is_sorted(occurrences.begin(), occurrences.end(),
        [](const SlotOccurrence& a, const SlotOccurrence& b) { return a.date < b.date; }));
}

TEST(TimetableTest, OccursOnTheNamedWeekdaysWithinEightDaysEitherWay)
{
    const LocalCalendar calendar(QStringLiteral("Europe/Berlin"), QStringLiteral("de_DE"));
    const Moment friday = *calendar.date(2026, 3, 27, 15, 0);
    for (int day = 1; day <= 7; ++day) {
        SCOPED_TRACE(day);
        const auto occurrences = slotOccurrences({ slot({ day }, 6, 0, channelA) }, friday, calendar);
        // 17 days hold each weekday twice, and three times for Thursday to Saturday,
        // the weekdays of the day before, of and after `date`.
        EXPECT_EQ(occurrences.size(), day >= 5 ? 3u : 2u);
        for (const auto& occurrence : occurrences) {
            EXPECT_EQ(calendar.weekday(occurrence.date), day);
            EXPECT_EQ(calendar.parts(occurrence.date).hour, 6);
        }
        EXPECT_GE(occurrences.front().date, *calendar.date(2026, 3, 19));
        EXPECT_LT(occurrences.back().date, *calendar.date(2026, 4, 5));
    }
}

TEST(TimetableTest, LabelsDaysMondayFirstAndTimesInTheLocaleStyle)
{
    const LocalCalendar english(QStringLiteral("America/New_York"), QStringLiteral("en_US"));
    struct Row
    {
        std::set<int> days;
        const char* label;
    };
    const Row rows[] = {
        { { 1, 2, 3, 4, 5, 6, 7 }, "Every day" },
        { { 2, 3, 4, 5, 6 }, "Weekdays" },
        { { 7, 1 }, "Weekends" },
        { { 2, 4, 6 }, "Mon Wed Fri" },
        { { 2, 1 }, "Mon Sun" },
        { { 7, 1, 2 }, "Mon Sat Sun" },
        { {}, "" },
        { { 0, 3, 9 }, "Tue" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(daysLabel(slot(row.days, 7, 0, channelA), english), QString::fromUtf8(row.label));
    }
    const LocalCalendar german(QStringLiteral("Europe/Berlin"), QStringLiteral("de_DE"));
    EXPECT_EQ(daysLabel(slot({ 2, 1 }, 7, 0, channelA), german), QStringLiteral("Mo. So."));

    const Moment springForward = *english.date(2026, 3, 8, 12, 0);
    EXPECT_EQ(timeLabel(slot({ 1 }, 7, 30, channelA), english, springForward), QStringLiteral("7:30\u202fAM"));
    EXPECT_EQ(timeLabel(slot({ 1 }, 19, 5, channelA), german, springForward), QStringLiteral("19:05"));
    // A time the clocks skip that day reads as the next existing one.
    EXPECT_EQ(timeLabel(slot({ 1 }, 2, 30, channelA), english, springForward), QStringLiteral("3:00\u202fAM"));
}
