// The "ics URL" command over the program's HTTP client against a loopback server: a feed
// listed as the cards get it, and the servers that send too much or nothing at all.
#include "TessiroKorvel/sources/CalendarCommands.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/tests/IcsFeedTesting.h"
#include "TessiroKorvel/sources/tests/LoopbackTest.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// LoopbackTest supplies http and server. The base class is constructed first, so http already
// exists when commands is built over it through ICSFeed::overHttp.
class IcsLoopbackTest : public LoopbackTest
{
protected:
    QString printed;
    // Prints into printed and uses a fixed clock, so the window is the same as in IcsCommandTest.
    CalendarCommands commands { ICSFeed::overHttp(http), nullptr,
        LocalCalendar(QStringLiteral("Europe/Berlin"), QStringLiteral("en_US")),
        [this](const QString& line) { printed += line + u'\n'; },
        [] { return utc("2026-03-09T09:00:00Z"); } }; // Monday 9 March 2026, 10:00 in Berlin

    // The command's words, with the loopback server's full URL for path.
    QStringList words(const QString& path) const { return { QStringLiteral("ics"), server.url(path).toString() }; }
};

// RECURRENCE-ID replaces the 10 March Choir with the moved one on 11 March, and 17 March stays
// regular. The fold splits é's two bytes, and the output shows them rejoined. The holiday ends
// after the window but is listed once, at its start.
TEST_F(IcsLoopbackTest, ListsTheFeedsOccurrences)
{
    // Every Tuesday since 2019 but the one on 10 March, which moved to Wednesday; a folded
    // title with a character split across the fold; a school holiday.
    const QByteArray feed = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
                            "BEGIN:VEVENT\r\nUID:choir\r\nSUMMARY:Choir\r\n"
                            "DTSTART;TZID=Europe/Berlin:20190101T190000\r\nDURATION:PT2H\r\n"
                            "RRULE:FREQ=WEEKLY;BYDAY=TU\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:choir\r\nRECURRENCE-ID;TZID=Europe/Berlin:20260310T190000\r\n"
                            "SUMMARY:Choir (moved)\r\nDTSTART;TZID=Europe/Berlin:20260311T190000\r\n"
                            "DURATION:PT2H\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:fair\r\nSUMMARY:Caf\xC3\r\n \xA9 fair\r\n"
                            "DTSTART;TZID=Europe/Berlin:20260314T100000\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:holiday\r\nSUMMARY:Holiday\r\nDTSTART;VALUE=DATE:20260316\r\n"
                            "DTEND;VALUE=DATE:20260318\r\nEND:VEVENT\r\n"
                            "END:VCALENDAR\r\n";
    // Served with a text/calendar content type and a UTF-8 charset.
    server.serve(QStringLiteral("/family.ics"), 200, feed, "text/calendar; charset=utf-8");
    EXPECT_EQ(runTask(commands.ics(words(QStringLiteral("/family.ics")))), 0);
    EXPECT_EQ(printed,
        QStringLiteral("Wed, Mar 11, 7:00\u202FPM  Choir (moved)\n"
                       "Sat, Mar 14, 10:00\u202FAM  Caf\u00E9 fair\n"
                       "Mon, Mar 16, 12:00\u202FAM  all-day Holiday\n"
                       "Tue, Mar 17, 7:00\u202FPM  Choir\n"
                       "4 event(s)\n"));
}

TEST_F(IcsLoopbackTest, ServersThatFailEndTheCommand)
{
    server.serve(QStringLiteral("/gone.ics"), 404, "not here");
    server.serve(QStringLiteral("/page"), 200, "<!doctype html><title>Calendar</title>", "text/html");
    // Streams a body without end, so the client's byte cap must stop it with tooLarge.
    server.route(QStringLiteral("/endless.ics"), [](const HttpExchange& e) { e.endless("text/calendar"); });
    struct Row
    {
        const char* path;
        QString printed;
    };
    const Row rows[] {
        { "/gone.ics", QStringLiteral("error: server answered 404\n") },
        { "/page", QStringLiteral("error: that link isn't an iCal feed\n") },
        // At most 20 MB of a body that never ends.
        { "/endless.ics", QStringLiteral("error: ") + HttpError(HttpError::Kind::tooLarge).description() + u'\n' },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        printed.clear();
        // Allows 60 seconds, enough time to read up to the 20 MB cap.
        EXPECT_EQ(runTask(commands.ics(words(QString::fromLatin1(row.path))), 60s), 1);
        EXPECT_EQ(printed, row.printed);
    }
}

TEST_F(IcsLoopbackTest, ASilentServerEndsAtTheTimeLimit)
{
    // The handler never answers, leaving the request open.
    server.route(QStringLiteral("/silent.ics"), [](const HttpExchange&) {});
    auto outcome = watch(commands.ics(words(QStringLiteral("/silent.ics"))));
    // Waits until the server has the request, so the time limit is measured from the moment it is
    // pending.
    ASSERT_TRUE(waitForRequests(QStringLiteral("/silent.ics")));
    // The command must end at the client's 20-second limit with status 1 and the timedOut
    // description.
    ASSERT_TRUE(endsAtLimit(20s, *outcome));
    EXPECT_EQ(outcome->value, 1);
    EXPECT_EQ(printed, QStringLiteral("error: ") + HttpError(HttpError::Kind::timedOut).description() + u'\n');
}

} // namespace
