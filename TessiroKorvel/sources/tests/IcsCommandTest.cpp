// The command line's "ics URL": nine days of a feed's events, sorted, one line each.
#include "TessiroKorvel/sources/CalendarCommands.h"
#include "TessiroKorvel/sources/tests/IcsFeedTesting.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// Every run formats in Berlin time with en_US conventions, which is why the expected lines read
// like "Mon, Mar 9, 5:00 PM" with a narrow no-break space (U+202F) before AM/PM.
const LocalCalendar berlin(QStringLiteral("Europe/Berlin"), QStringLiteral("en_US"));

// The outcome of one command run: its exit status, everything the print callback received, and
// each URL the fake client was asked for.
struct CommandRun
{
    // Starts at -1, outside the 0, 1 and 2 the tests expect, so only a finished command can match.
    int status = -1;
    QString printed;
    // Kept in call order so tests can check that webcal was rewritten to https and that a usage
    // error sends no request.
    std::vector<QUrl> asked;
};

// The command over a client that answers every GET with `status` and `feed`.
CommandRun run(QStringList words, const QString& feed, int status = 200)
{
    CommandRun result;
    // Captures result and feed by reference. That holds because runTask finishes the task before
    // run returns. The time limit and byte cap go unused here; IcsFetchTest checks them.
    ICSFeed::Get get = [&](QUrl url, std::chrono::milliseconds, qint64) -> QCoro::Task<ICSFeed::Download> {
        result.asked.push_back(url);
        co_return ICSFeed::Download { status, feed.toUtf8() };
    };
    // Monday 9 March 2026, 10:00 in Berlin. No calendar store: the command does not use one.
    CalendarCommands commands(
        get, nullptr, berlin, [&](const QString& line) { result.printed += line + u'\n'; },
        [] { return utc("2026-03-09T09:00:00Z"); });
    // runTask drives the coroutine to completion and returns the command's exit status.
    result.status = runTask(commands.ics(words));
    return result;
}

// The window is half-open from midnight in Berlin. Weekly Swim from 2 March falls on 9 and 16
// March. Standup at 09:00Z reads 10:00 in Berlin (UTC+1 before DST) and prints without its "Work:
// " prefix. The 8 March 23:30 event falls before the start. The 18 March 00:00 event falls on the
// end (9 March 00:00 + 777,600 s), which is excluded.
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
        "UID:yesterday",
        "SUMMARY:Before the window",
        "DTSTART;TZID=Europe/Berlin:20260308T233000",
        "END:VEVENT",
        "BEGIN:VEVENT",
        "UID:later",
        "SUMMARY:After the window",
        "DTSTART;TZID=Europe/Berlin:20260318T000000",
        "END:VEVENT",
    });
    // The webcal link should be fetched as https, which the last assertion checks.
    const CommandRun result = run({ QStringLiteral("ics"), QStringLiteral("webcal://127.0.0.1/feed.ics") }, feed);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.printed,
        QStringLiteral("Mon, Mar 9, 5:00\u202FPM  Swim\n"
                       "Tue, Mar 10, 10:00\u202FAM  Standup\n"
                       "Thu, Mar 12, 12:00\u202FAM  all-day Holiday\n"
                       "Mon, Mar 16, 5:00\u202FPM  Swim\n"
                       "4 event(s)\n"));
    // The window runs from the start of today for 777,600 seconds.
    EXPECT_EQ(result.asked, std::vector<QUrl> { QUrl(QStringLiteral("https://127.0.0.1/feed.ics")) });
}

// Covers each way the command ends. Extra words after the URL are ignored (status 0). A missing
// URL prints the usage line with status 2 and sends no request. An HTML body or an HTTP 404 prints
// an error with status 1.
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

    // A 200 answer is still rejected when the body is an HTML page instead of a calendar.
    result = run({ QStringLiteral("ics"), QStringLiteral("https://127.0.0.1/page") },
        QStringLiteral("<!doctype html><title>Calendar</title>"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.printed, QStringLiteral("error: that link isn't an iCal feed\n"));

    result = run({ QStringLiteral("ics"), QStringLiteral("https://127.0.0.1/gone") }, empty, 404);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.printed, QStringLiteral("error: server answered 404\n"));
}

} // namespace
