// Fetching a subscription: which address is asked, under which limits, and what each
// answer becomes.
#include "TessiroKorvel/sources/tests/IcsFeedTesting.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

// What the network layer throws when the transfer itself fails.
class TransferFailure : public SourceFailure
{
public:
    // Thrown by answering when the status is 0. As a SourceFailure, failureText returns its
    // description, which the TransferFails row expects.
    TransferFailure() { setWhat(); }
    QString description() const override { return QStringLiteral("Connection refused"); }
};

// The arguments of one GET, recorded so tests can check the normalized URL, the time limit and the
// byte cap.
struct Asked
{
    QUrl url;
    std::chrono::milliseconds timeLimit {};
    qint64 maxBytes = 0;
};

// Answers every GET with `status` and `body`, or fails the transfer when `status` is 0.
ICSFeed::Get answering(int status, QByteArray body, std::vector<Asked>& asked)
{
    // status and body are captured by value so the callable can outlive answering. asked is
    // captured by reference, so the caller's vector must outlive every call.
    return [status, body, &asked](
               QUrl url, std::chrono::milliseconds timeLimit, qint64 maxBytes) -> QCoro::Task<ICSFeed::Download> {
        // Recorded before any throw, so a failed transfer still counts as one GET in a row's gets
        // column.
        asked.push_back({ url, timeLimit, maxBytes });
        if (status == 0)
            throw TransferFailure();
        co_return ICSFeed::Download { status, body };
    };
}

// Runs the task and returns something a table can compare. That is the SourceFailure's
// description, or one of three marker texts: not finished, no failure, or a different exception
// type.
QString failureText(QCoro::Task<QString> task)
{
    const auto outcome = watch(std::move(task));
    // A false result from runUntil means the task never completed.
    if (!runUntil([&] { return outcome->done; }))
        return QStringLiteral("(not finished)");
    // A null exception pointer means fetch returned text normally.
    if (!outcome->error)
        return QStringLiteral("(no failure)");
    try {
        std::rethrow_exception(outcome->error);
    } catch (const SourceFailure& failure) {
        return failure.description();
    } catch (...) {
        return QStringLiteral("(another error)");
    }
}

TEST(IcsFetchTest, AsksTheNormalizedAddressUnderTheLimits)
{
    std::vector<Asked> asked;
    const QByteArray feed = "BEGIN:VCALENDAR\r\nX-WR-CALNAME:School\r\nEND:VCALENDAR\r\n";
    // The link has a leading space, an uppercase WEBCAL scheme and a trailing newline. fetch must
    // trim it and ask with the https scheme.
    const QString text
        = runTask(ICSFeed::fetch(answering(200, feed, asked), QStringLiteral(" WEBCAL://Host/Feed.ics\n")));
    EXPECT_EQ(ICSFeed::calendarName(text), QStringLiteral("School"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url, QUrl(QStringLiteral("https://Host/Feed.ics")));
    EXPECT_EQ(asked[0].timeLimit, std::chrono::seconds(20));
    // 20 * 1024 * 1024 = 20,971,520 bytes.
    EXPECT_EQ(asked[0].maxBytes, 20 * 1024 * 1024);
}

TEST(IcsFetchTest, TurnsEachAnswerIntoItsFailure)
{
    struct Row
    {
        const char* name;
        const char* link;
        int status;
        QByteArray body;
        // With nullptr, failureText is expected to return "(no failure)".
        const char* failure; // nullptr: the feed is read
        // The number of GETs expected. It is 0 where the link is rejected before any request: the
        // ftp scheme and the missing scheme.
        std::size_t gets;
    };
    const QByteArray calendar = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    // A 302 is reported as a failure rather than followed. The Latin1 body has a 0xE9 byte that is
    // not valid UTF-8, yet it is still read.
    const Row rows[] {
        { "Ftp", "ftp://host/feed.ics", 200, calendar, "not a calendar link", 0 },
        { "NoScheme", "host/feed.ics", 200, calendar, "not a calendar link", 0 },
        { "NotFound", "https://host/feed.ics", 404, "<html>gone</html>", "server answered 404", 1 },
        { "Redirect", "https://host/feed.ics", 302, "", "server answered 302", 1 },
        { "HtmlPage", "https://host/feed.ics", 200, "<!doctype html><title>Calendar</title>",
            "that link isn't an iCal feed", 1 },
        { "Latin1", "http://host/feed.ics", 200, "BEGIN:VCALENDAR\r\nSUMMARY:Caf\xE9\r\nEND:VCALENDAR\r\n", nullptr,
            1 },
        { "TransferFails", "https://host/feed.ics", 0, {}, "Connection refused", 1 },
    };
    for (const Row& row : rows) {
        // Labels any failure in this iteration with the row's name.
        SCOPED_TRACE(row.name);
        std::vector<Asked> asked;
        QCoro::Task<QString> fetching
            = ICSFeed::fetch(answering(row.status, row.body, asked), QString::fromLatin1(row.link));
        const QString failure = failureText(std::move(fetching));
        EXPECT_EQ(failure, row.failure ? QString::fromLatin1(row.failure) : QStringLiteral("(no failure)"));
        EXPECT_EQ(asked.size(), row.gets);
    }
}

// The window runs from 5 to 31 March. The weekly COUNT=3 rule gives 2, 9 and 16 March, and 2 March
// lies before the start, so two events remain.
TEST(IcsFetchTest, SubscriptionEventsCarryTheSubscription)
{
    std::vector<Asked> asked;
    const QString feed = feedOf({
        "BEGIN:VEVENT",
        "UID:swim",
        "SUMMARY:Swim",
        "DTSTART:20260302T170000Z",
        "RRULE:FREQ=WEEKLY;COUNT=3",
        "END:VEVENT",
    });
    ICSSubscription subscription;
    subscription.name = QStringLiteral("Club");
    subscription.url = QStringLiteral("webcal://host/club.ics");
    subscription.colorHex = QStringLiteral("#112233");
    subscription.busyOnly = true;
    const std::vector<DashEvent> events = runTask(ICSFeed::subscriptionEvents(
        answering(200, feed.toUtf8(), asked), subscription, utc("2026-03-05T00:00:00Z"), utc("2026-03-31T00:00:00Z")));
    ASSERT_EQ(events.size(), 2u);
    // The id joins the subscription id's text, a slash, the UID and a suffix for the occurrence.
    EXPECT_EQ(events[0].id, Uuid::toText(subscription.id) + QStringLiteral("/swim@1773075600.0"));
    EXPECT_EQ(events[1].start, utc("2026-03-16T17:00:00Z"));
    // The subscription's name, color and busyOnly flag are copied onto each event.
    EXPECT_EQ(events[1].calendar, QStringLiteral("Club"));
    EXPECT_EQ(events[1].colorHex, QStringLiteral("#112233"));
    EXPECT_TRUE(events[1].busyOnly);
    // The whole subscription costs one GET.
    EXPECT_EQ(asked.size(), 1u);
}

} // namespace
