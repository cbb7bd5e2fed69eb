/*
 * Checks how ICSFeed::occurrences expands hand-built items over a UTC window, and how
 * ICSFeed::events turns the result into DashEvent values for a subscription. Most items come from
 * weekly(), so parsing is bypassed and only exclusions, overrides, lengths, window edges and event
 * fields are tested. Each Occurrence points back into the item vector it came from, so the tests
 * keep that vector alive while they read the results. startsOf flattens the results to strings
 * that can be compared as a whole list.
 */
#include "TessiroKorvel/sources/tests/IcsFeedTesting.h"

#include "platform/Uuid.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Mondays at 09:00 UTC from 2 March 2026, an hour long.
ICSFeed::Item weekly()
{
    ICSFeed::Item item;
    item.uid = QStringLiteral("w");
    item.summary = QStringLiteral("Weekly");
    item.start = utc("2026-03-02T09:00:00Z");
    item.end = utc("2026-03-02T10:00:00Z");
    item.timeZone = IcsTimeZone::utc();
    item.startWall = WallTime { 2026, 3, 2, 9, 0, 0 };
    item.rrule = ICSFeed::Rule { { QStringLiteral("FREQ"), QStringLiteral("WEEKLY") } };
    return item;
}

// Keeps the first 16 characters of wallText's UTC text, which are the date plus hours and minutes,
// and appends the uid, e.g. "2026-03-09 09:00 w". The strings are built before the borrowed items
// go out of scope.
std::vector<std::string> startsOf(const std::vector<ICSFeed::Item>& items, const char* from, const char* to)
{
    std::vector<std::string> lines;
    for (const ICSFeed::Occurrence& occurrence : ICSFeed::occurrences(items, utc(from), utc(to)))
        lines.push_back(wallText(occurrence.start, "UTC").substr(0, 16) + " " + occurrence.item->uid.toStdString());
    return lines;
}

TEST(IcsOccurrencesTest, ExclusionsMatchTheInstantToTheWholeSecond)
{
    struct Row
    {
        const char* name;
        Moment exdate;
        bool removes;
    };
    // The window holds the Mondays 2, 9 and 16 March, so an exdate that matches 9 March leaves two
    // lines. Berlin is at +01:00 then, so 10:00 there is 09:00 UTC. An exdate half a second off
    // still matches; one a whole second off does not.
    for (const Row& row : { Row { "same instant", utc("2026-03-09T09:00:00Z"), true },
             Row { "written in Berlin",
                 ICSFeed::parseDate(u"20260309T100000", { { QStringLiteral("TZID"), QStringLiteral("Europe/Berlin") } })
                     ->date,
                 true },
             Row { "half a second later", utc("2026-03-09T09:00:00Z").plusSeconds(0.5), true },
             Row { "a second later", utc("2026-03-09T09:00:01Z"), false } }) {
        SCOPED_TRACE(row.name);
        ICSFeed::Item item = weekly();
        item.exdates = { row.exdate };
        const auto lines = startsOf({ item }, "2026-03-01T00:00:00Z", "2026-03-17T00:00:00Z");
        EXPECT_EQ(lines.size(), row.removes ? 2u : 3u);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "2026-03-09 09:00 w"), row.removes ? 0 : 1);
    }
}

TEST(IcsOccurrencesTest, OverridesReplaceOnlyTheirOwnOccurrence)
{
    ICSFeed::Item moved;
    moved.uid = QStringLiteral("w");
    moved.recurrenceID = utc("2026-03-09T09:00:00Z");
    moved.start = utc("2026-03-10T15:00:00Z");
    moved.duration = 1800;
    ICSFeed::Item cancelled = moved;
    cancelled.recurrenceID = utc("2026-03-16T09:00:00Z");
    cancelled.cancelled = true;
    ICSFeed::Item stranger = moved;
    stranger.uid = QStringLiteral("other");
    stranger.recurrenceID = utc("2026-03-02T09:00:00Z");
    stranger.start = utc("2026-03-12T09:00:00Z");

    // Expected results: 2 March survives because the stranger's uid differs. 9 March is replaced
    // by the moved copy at 10 March 15:00 plus 1800 s. 16 March is dropped by the cancelled
    // override. The stranger still shows up on its own on 12 March. The results follow item order.
    const std::vector<ICSFeed::Item> items { weekly(), moved, cancelled, stranger };
    const auto occurrences = ICSFeed::occurrences(items, utc("2026-03-01T00:00:00Z"), utc("2026-03-20T00:00:00Z"));
    ASSERT_EQ(occurrences.size(), 3u);
    EXPECT_EQ(occurrences[0].start, utc("2026-03-02T09:00:00Z"));
    EXPECT_EQ(occurrences[1].item, &items[1]);
    EXPECT_EQ(occurrences[1].end, utc("2026-03-10T15:30:00Z"));
    EXPECT_EQ(occurrences[2].item, &items[3]);
}

TEST(IcsOccurrencesTest, LengthsFallBackInOrder)
{
    struct Row
    {
        const char* name;
        std::optional<Moment> end;
        std::optional<double> duration;
        double seconds;
    };
    const Moment start = utc("2026-03-05T12:00:00Z");
    // The rows give the fallback order. An end after the start wins (600 s). An end before the
    // start yields to the duration (60 s). A negative or absent duration leaves a zero-length
    // occurrence.
    for (const Row& row : { Row { "end", start.plusSeconds(600), 60.0, 600 },
             Row { "end before start", start.plusSeconds(-600), 60.0, 60 },
             Row { "negative duration", std::nullopt, -900.0, 0 }, Row { "nothing", std::nullopt, std::nullopt, 0 } }) {
        SCOPED_TRACE(row.name);
        ICSFeed::Item item;
        item.start = start;
        item.end = row.end;
        item.duration = row.duration;
        const std::vector<ICSFeed::Item> items { item };
        const auto occurrences = ICSFeed::occurrences(items, start, start.plusSeconds(1));
        ASSERT_EQ(occurrences.size(), 1u);
        EXPECT_EQ(occurrences[0].end.secondsSince(start), row.seconds);
    }
}

TEST(IcsOccurrencesTest, WindowTakesWhatOverlapsIt)
{
    const Moment from = utc("2026-03-05T00:00:00Z");
    const Moment to = utc("2026-03-06T00:00:00Z");
    auto single = [](const char* uid, Moment start, double length) {
        ICSFeed::Item item;
        item.uid = QString::fromLatin1(uid);
        item.start = start;
        item.duration = length;
        return item;
    };
    // Ending exactly at from keeps an item out, and so does starting exactly at to. An instant at
    // from is kept, and so is a span that crosses from; both come back in item order.
    const std::vector<ICSFeed::Item> items { single("ends-at-start", from.plusSeconds(-3600), 3600),
        single("instant-at-start", from, 0), single("starts-at-end", to, 60),
        single("overlaps-start", from.plusSeconds(-60), 120), single("instant-at-end", to, 0) };
    std::vector<QString> kept;
    for (const auto& occurrence : ICSFeed::occurrences(items, from, to))
        kept.push_back(occurrence.item->uid);
    EXPECT_EQ(kept, (std::vector<QString> { QStringLiteral("instant-at-start"), QStringLiteral("overlaps-start") }));

    // A repeating event whose occurrence began the day before still reaches in.
    ICSFeed::Item night = weekly();
    night.uid = QStringLiteral("night");
    // Daily at 09:00 for 20 hours, the 4 March instance runs until 05:00 on the 5th, so it
    // overlaps the one-hour window.
    night.end = night.start->plusSeconds(20 * 3600);
    night.rrule = ICSFeed::Rule { { QStringLiteral("FREQ"), QStringLiteral("DAILY") } };
    EXPECT_EQ(startsOf({ night }, "2026-03-05T00:00:00Z", "2026-03-05T01:00:00Z"),
        (std::vector<std::string> { "2026-03-04 09:00 night" }));
}

TEST(IcsOccurrencesTest, EventsCarryTheSubscriptionAndAShortTitle)
{
    ICSSubscription subscription;
    subscription.id = *Uuid::fromText(u"0F0F0F0F-1111-4222-8333-444455556666");
    subscription.name = QStringLiteral("School");
    subscription.colorHex = QStringLiteral("#112233");
    subscription.busyOnly = true;
    ICSSubscription other = subscription;
    other.id = *Uuid::fromText(u"0F0F0F0F-1111-4222-8333-777788889999");

    struct Row
    {
        const char* summary;
        std::vector<QString> categories;
        const char* title;
        const char* category;
    };
    // A leading "Category: " is cut from the title when it matches the item's category in any
    // case. It is not cut when only blanks would remain, when the summary lacks the prefix, or
    // when there is no category, which then reads empty.
    for (const Row& row : { Row { "Work: Standup", { QStringLiteral("work") }, "Standup", "work" },
             Row { "Work:  \t", { QStringLiteral("Work") }, "Work:  \t", "Work" },
             Row { "Standup", { QStringLiteral("Work") }, "Standup", "Work" },
             Row { "Work: Standup", {}, "Work: Standup", "" } }) {
        SCOPED_TRACE(row.summary);
        ICSFeed::Item item = weekly();
        item.summary = QString::fromUtf8(row.summary);
        item.categories = row.categories;
        item.location = QStringLiteral("Hall");
        const std::vector<ICSFeed::Item> items { item };
        const auto occurrences = ICSFeed::occurrences(items, utc("2026-03-01T00:00:00Z"), utc("2026-03-10T00:00:00Z"));
        const std::vector<DashEvent> events = ICSFeed::events(subscription, occurrences);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].title, QString::fromUtf8(row.title));
        EXPECT_EQ(events[0].category, QString::fromUtf8(row.category));
        // The id joins the subscription id, the uid and the start in Unix seconds: 2 March 2026
        // 09:00 UTC is 1772442000, and 9 March is 604800 later.
        EXPECT_EQ(events[0].id, QStringLiteral("0F0F0F0F-1111-4222-8333-444455556666/w@1772442000.0"));
        EXPECT_EQ(events[1].id, QStringLiteral("0F0F0F0F-1111-4222-8333-444455556666/w@1773046800.0"));
        EXPECT_EQ(events[0].end, utc("2026-03-02T10:00:00Z"));
        EXPECT_EQ(events[0].colorHex, QStringLiteral("#112233"));
        EXPECT_TRUE(events[0].busyOnly);
        EXPECT_EQ(events[0].location, QStringLiteral("Hall"));
        EXPECT_EQ(events[0].calendar, QStringLiteral("School"));
        EXPECT_FALSE(events[0].isAllDay);
        // Another subscription must give another id for the same occurrence.
        EXPECT_NE(ICSFeed::events(other, occurrences)[0].id, events[0].id);
    }
    // Fractional seconds are kept here, unlike the ".0" on the whole seconds in the ids above.
    EXPECT_EQ(ICSFeed::secondsText(Moment::fromUnix(1772442000.25)), QStringLiteral("1772442000.25"));
}

} // namespace
