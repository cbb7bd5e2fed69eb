// The command line's "ics URL": nine days of a feed's events, sorted, one line each.
#include "TessiroKorvel/sources/SourceCommands.h"
#include "TessiroKorvel/sources/tests/IcsFeedTesting.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

const LocalCalendar berlin(QStringLiteral("Europe/Berlin"), QStringLiteral("en_US"));

struct CommandRun
{
    int status = -1;
    QString printed;
    std::vector<ICSSubscription> asked;
    std::vector<std::pair<Moment, Moment>> windows;
};

// The command over a reader that parses `feed` instead of fetching it, or fails with `failure`.
CommandRun run(QStringList words, const QString& feed, std::optional<ICSFeed::Failure> failure = {})
{
    CommandRun result;
    SubscriptionReader read
        = [&](ICSSubscription subscription, Moment from, Moment to) -> QCoro::Task<std::vector<DashEvent>> {
        result.asked.push_back(subscription);
        result.windows.emplace_back(from, to);
        if (failure)
            throw *failure;
        const std::vector<ICSFeed::Item> items = ICSFeed::parse(feed);
        co_return ICSFeed::events(subscription, ICSFeed::occurrences(items, from, to));
    };
    QTextStream out(&result.printed);
    // Monday 9 March 2026, 10:00 in Berlin.
    result.status = runTask(icsCommand(read, berlin, utc("2026-03-09T09:00:00Z"), words, out));
    return result;
}

TEST(IcsCommandTest, ListsNineDaysSortedWithAllDayMarks)
{
    const QString feed = feedOf({
        "BEGIN:VEVENT",
        "UID:holiday",
        "SUMMARY:Holiday",
        "DTSTART;VALUE=DATE:20260312",
        "END:VEVENT",
        "BEGIN:VEVENT",
        "UID:swim",
        "SUMMARY:Swim",
        "DTSTART;TZID=Europe/Berlin:20260302T170000",
        "DTEND;TZID=Europe/Berlin:20260302T180000",
        "RRULE:FREQ=WEEKLY",
        "END:VEVENT",
        "BEGIN:VEVENT",
        "UID:standup",
        "SUMMARY:Work: Standup",
        "CATEGORIES:Work",
        "DTSTART:20260310T090000Z",
        "END:VEVENT",
        "BEGIN:VEVENT",
        "UID:later",
        "SUMMARY:After the window",
        "DTSTART;TZID=Europe/Berlin:20260318T000000",
        "END:VEVENT",
    });
    const CommandRun result = run({ QStringLiteral("ics"), QStringLiteral("webcal://127.0.0.1/feed.ics") }, feed);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.printed,
        QStringLiteral("Mon, Mar 9, 5:00\u202FPM  Swim\n"
                       "Tue, Mar 10, 10:00\u202FAM  Standup\n"
                       "Thu, Mar 12, 12:00\u202FAM  all-day Holiday\n"
                       "Mon, Mar 16, 5:00\u202FPM  Swim\n"
                       "4 event(s)\n"));
    // The test subscription, from the start of today for 777,600 seconds.
    ASSERT_EQ(result.asked.size(), 1u);
    EXPECT_EQ(result.asked[0].name, QStringLiteral("test"));
    EXPECT_EQ(result.asked[0].url, QStringLiteral("webcal://127.0.0.1/feed.ics"));
    EXPECT_EQ(result.asked[0].colorHex, QStringLiteral("#4A7FB5"));
    EXPECT_TRUE(result.asked[0].enabled);
    EXPECT_FALSE(result.asked[0].busyOnly || result.asked[0].monthOnly);
    EXPECT_EQ(result.windows[0].first, utc("2026-03-08T23:00:00Z"));
    EXPECT_EQ(result.windows[0].second, utc("2026-03-17T23:00:00Z"));
}

TEST(IcsCommandTest, ReportsWhatEndsIt)
{
    const QString empty = feedOf({});
    CommandRun result
        = run({ QStringLiteral("ics"), QStringLiteral("https://127.0.0.1/empty.ics"), QStringLiteral("more") }, empty);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.printed, QStringLiteral("0 event(s)\n"));

    result = run({ QStringLiteral("ics") }, empty);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.printed, QStringLiteral("ics URL\n"));
    EXPECT_TRUE(result.asked.empty());

    result = run(
        { QStringLiteral("ics"), QStringLiteral("https://127.0.0.1/page") }, empty, ICSFeed::Failure::notCalendar());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.printed, QStringLiteral("error: that link isn't an iCal feed\n"));
}

} // namespace
