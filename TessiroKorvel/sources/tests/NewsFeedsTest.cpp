/*
 * Tests NewsFeeds against a loopback HTTP server on a manual clock. Each test serves RSS documents
 * or scripted failures at paths, then calls fetch, headlines or cachedHeadlines and checks titles,
 * sources, failure wording and request counts. The rss helper builds channel documents from Entry
 * rows. The feed helper wraps a server path in a NewsFeed with a fresh id. The problem helper runs
 * a fetch that must fail and turns its error into NewsFeeds::problemText. One NewsFeeds serves
 * each whole test, so what an earlier call read stays cached for later calls, and the clock moves
 * only when a test advances it.
 */
#include "TessiroKorvel/sources/NewsFeeds.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/tests/LoopbackTest.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

// One RSS item for rss(): a title and an optional pubDate; a null date leaves the pubDate element
// out, which the merge tests use for undated items.
struct Entry
{
    const char* title;
    const char* date; // RFC 822, or nullptr
};

// Builds the document by plain concatenation, so titles and dates go in unescaped; the channel
// title is always "Feed", which ReadsAFeedAsTessiroKorvel checks, and an empty list gives a
// channel with no items.
QByteArray rss(const std::vector<Entry>& entries)
{
    QByteArray document = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed</title>";
    for (const Entry& entry : entries) {
        document += "<item><title>" + QByteArray(entry.title) + "</title>";
        if (entry.date)
            document += "<pubDate>" + QByteArray(entry.date) + "</pubDate>";
        document += "</item>";
    }
    return document + "</channel></rss>";
}

// Adds a NewsFeeds built on the fixture's shared HTTP client and manual clock, plus helpers to
// make feeds, list titles and word failures.
class NewsFeedsTest : public LoopbackTest
{
protected:
    NewsFeeds news { http, clock };

    // Each call draws a new QUuid, so two feeds made from the same path are still different feeds;
    // the address is the loopback server's full URL for path.
    NewsFeed feed(const QString& name, const QString& path, bool enabled = true)
    {
        return NewsFeed { QUuid::createUuid(), name, server.url(path).toString(), enabled };
    }
    // Keeps the headlines' order, so comparing the lists also checks the merge order.
    QStringList titles(const std::vector<Headline>& headlines)
    {
        QStringList list;
        for (const Headline& headline : headlines)
            list << headline.title;
        return list;
    }
    // Expects the fetch to finish and to fail; if it succeeds anyway, the EXPECT records that and
    // an empty string comes back, so problemText is never handed a null error and the caller's
    // comparison fails too.
    QString problem(const QString& address)
    {
        auto outcome = watch(news.fetch(address));
        EXPECT_TRUE(runUntil([&] { return outcome->done; }));
        EXPECT_TRUE(outcome->error);
        return outcome->error ? NewsFeeds::problemText(outcome->error) : QString();
    }
};

TEST_F(NewsFeedsTest, ReadsAFeedAsTessiroKorvel)
{
    server.serve(QStringLiteral("/rss"), 200, rss({ { "Bridge reopens", "Tue, 10 Jun 2025 04:00:00 GMT" } }),
        "application/rss+xml");
    const FeedParser::Result result = runTask(news.fetch(server.url(QStringLiteral("/rss")).toString()));
    EXPECT_EQ(result.title, QStringLiteral("Feed"));
    ASSERT_EQ(result.items.size(), 1u);
    // The last request the server saw is this fetch's, so its user-agent header is the one the
    // client sends.
    EXPECT_EQ(server.requests().back().header("user-agent"), "Tessiro Korvel");
}

// Each row pairs typed text with the QUrl that feedAddress must give, or nullptr for none.
// Whitespace is trimmed, a missing scheme or a feed scheme becomes https, and scheme and host case
// is folded. Other schemes, bare words, a scheme with no host and empty input give nothing.
TEST_F(NewsFeedsTest, TurnsTypedAddressesIntoWebAddresses)
{
    struct Row
    {
        const char* typed;
        const char* read; // nullptr: not a web address
    };
    for (const Row& row : {
             Row { "example.org/rss", "https://example.org/rss" },
             Row { "  https://example.org/rss \n", "https://example.org/rss" },
             Row { "feed://example.org/rss", "https://example.org/rss" },
             Row { "FEED://example.org/rss", "https://example.org/rss" },
             Row { "HTTP://Example.org/rss", "http://example.org/rss" },
             Row { "Https://example.org/rss", "https://example.org/rss" },
             Row { "ftp://example.org/rss", nullptr },
             Row { "file:///etc/passwd", nullptr },
             Row { "not an address", nullptr },
             Row { "https://", nullptr },
             Row { "", nullptr },
         }) {
        SCOPED_TRACE(row.typed);
        const std::optional<QUrl> url = NewsFeeds::feedAddress(QString::fromLatin1(row.typed));
        if (row.read)
            EXPECT_EQ(url, QUrl(QString::fromLatin1(row.read)));
        else
            EXPECT_FALSE(url.has_value());
    }
    // An upper-case scheme reaches the server like any other.
    server.serve(QStringLiteral("/rss"), 200, rss({ { "Story", nullptr } }));
    // The server URL starts with "http", so replacing its first four characters gives the same
    // address with an upper-case scheme.
    QString upper = server.url(QStringLiteral("/rss")).toString();
    upper.replace(0, 4, QStringLiteral("HTTP"));
    EXPECT_EQ(runTask(news.fetch(upper)).items.size(), 1u);
    EXPECT_EQ(problem(QStringLiteral("ftp://127.0.0.1/rss")), QStringLiteral("not a web address"));
}

// One path per failure: error statuses even with a feed as body, HTML and JSON at 200, a
// self-redirect, a body that never ends and a body cut short; each row names the text problem()
// must return for it.
TEST_F(NewsFeedsTest, WordsEveryWayAFeedServerFails)
{
    server.serve(QStringLiteral("/404"), 404, rss({ { "A feed in an error page", nullptr } }));
    server.serve(QStringLiteral("/500"), 500, "Internal Server Error");
    server.serve(QStringLiteral("/503"), 503, "");
    server.serve(
        QStringLiteral("/html"), 200, "<!DOCTYPE html><html><head><title>Hi</title></head><body>", "text/html");
    server.serve(QStringLiteral("/json"), 200, R"({"items":[{"title":"x"}]})", "application/json");
    // Redirects to its own path, so following redirects never reaches an answer.
    server.route(QStringLiteral("/loop"), [](const HttpExchange& e) { e.redirect(302, "/loop"); });
    server.route(QStringLiteral("/endless"), [](const HttpExchange& e) { e.endless(); });
    // Its row expects the dropped-connection wording, not a parse of the partial feed it sent.
    server.route(QStringLiteral("/cut"), [](const HttpExchange& e) { e.cutShort(5000, rss({ { "Half", nullptr } })); });
    struct Row
    {
        const char* path;
        const char* text;
    };
    for (const Row& row : {
             Row { "/404", "the server answered 404" },
             Row { "/500", "the server answered 500" },
             Row { "/503", "the server answered 503" },
             Row { "/html", "not an RSS or Atom feed" },
             Row { "/json", "not an RSS or Atom feed" },
             Row { "/loop", "the server kept redirecting" },
             Row { "/endless", "the answer was too large" },
             Row { "/cut", "the connection dropped" },
         }) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(problem(server.url(QString::fromLatin1(row.path)).toString()), QString::fromLatin1(row.text));
    }
}

// The route takes the request and never answers. waitForRequests makes sure the request is out
// before the clock moves, so the fifteen seconds count from the request. The failure shows up as a
// note in the result, not as an error from headlines().
TEST_F(NewsFeedsTest, ASilentFeedTimesOutAfterFifteenIdleSeconds)
{
    server.route(QStringLiteral("/silent"), [](const HttpExchange&) {});
    auto outcome = watch(news.headlines({ feed(QStringLiteral("Quiet"), QStringLiteral("/silent")) }, 12));
    ASSERT_TRUE(waitForRequests(QStringLiteral("/silent")));
    clock->advance(15s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->value->headlines.empty());
    EXPECT_EQ(outcome->value->notes,
        QStringList { QStringLiteral("News: Quiet didn't load (the server took too long to answer).") });
}

// The second title carries bytes that aren't valid UTF-8, so parsing stops after the first item;
// the first item is kept and no note is added, so a feed that broke part-way counts as loaded.
TEST_F(NewsFeedsTest, KeepsWhatABrokenFeedDeliveredBeforeTheBreak)
{
    server.serve(QStringLiteral("/broken"), 200,
        "<rss><channel><item><title>Fine</title></item><item><title>Bad \xff\xfe</title></item></channel></rss>");
    const auto merged = runTask(news.headlines({ feed(QStringLiteral("B"), QStringLiteral("/broken")) }, 12));
    EXPECT_EQ(titles(merged.headlines), QStringList { QStringLiteral("Fine") });
    EXPECT_TRUE(merged.notes.isEmpty());
}

// Feed A lists its items out of order with one undated; B has one. The merge takes turns between
// feeds, each feed newest first: a1, then b1, then a2, which fills a limit of 3. With 12, B runs
// out after b1, so A's rest follows, a3 and then the undated item last. A limit of 0 gives
// nothing.
TEST_F(NewsFeedsTest, MergesFeedsByTakingTurnsNewestFirst)
{
    server.serve(QStringLiteral("/a"), 200,
        rss({ { "a3", "Sun, 08 Jun 2025 10:00:00 GMT" }, { "a1", "Tue, 10 Jun 2025 10:00:00 GMT" },
            { "a-undated", nullptr }, { "a2", "Mon, 09 Jun 2025 10:00:00 GMT" } }));
    server.serve(QStringLiteral("/b"), 200, rss({ { "b1", "Tue, 10 Jun 2025 09:00:00 GMT" } }));
    const std::vector<NewsFeed> feeds { feed(QStringLiteral("A"), QStringLiteral("/a")),
        feed(QStringLiteral("B"), QStringLiteral("/b")) };
    EXPECT_EQ(titles(runTask(news.headlines(feeds, 3)).headlines), (QStringList { "a1", "b1", "a2" }));
    EXPECT_EQ(
        titles(runTask(news.headlines(feeds, 12)).headlines), (QStringList { "a1", "b1", "a2", "a3", "a-undated" }));
    const auto none = runTask(news.headlines(feeds, 0));
    EXPECT_TRUE(none.headlines.empty());
    // cachedHeadlines tags each item with the feed's name as source, newest first; without a link,
    // id() joins source and title with a bar, here "A|a1".
    const std::vector<Headline> a = runTask(news.cachedHeadlines(feeds[0]));
    EXPECT_EQ(a[0].source, QStringLiteral("A"));
    EXPECT_EQ(a[0].id(), QStringLiteral("A|a1"));
}

// Titles that differ only in case and punctuation count as one story. A's copy is met first in the
// merge and is kept although B's is an hour newer, leaving two headlines.
TEST_F(NewsFeedsTest, CountsAStoryOnceAcrossFeeds)
{
    server.serve(QStringLiteral("/a"), 200, rss({ { "Storm closes the pass!", "Tue, 10 Jun 2025 10:00:00 GMT" } }));
    server.serve(QStringLiteral("/b"), 200,
        rss({ { "STORM CLOSES THE PASS", "Tue, 10 Jun 2025 11:00:00 GMT" }, { "Café opens", nullptr } }));
    const auto merged = runTask(news.headlines(
        { feed(QStringLiteral("A"), QStringLiteral("/a")), feed(QStringLiteral("B"), QStringLiteral("/b")) }, 12));
    ASSERT_EQ(merged.headlines.size(), 2u);
    EXPECT_EQ(merged.headlines[0].source, QStringLiteral("A"));
    EXPECT_EQ(merged.headlines[1].title, QStringLiteral("Café opens"));
    // titleKey lower-cases and drops everything but letters and digits, the ellipsis and colon
    // included; accented letters are kept as they are, so "Café" and "Cafe" get different keys.
    EXPECT_EQ(NewsFeeds::titleKey(QStringLiteral("Storm: closes… the PASS?")), QStringLiteral("stormclosesthepass"));
    EXPECT_EQ(NewsFeeds::titleKey(QStringLiteral("Über 2 Brücken")), QStringLiteral("über2brücken"));
    EXPECT_NE(NewsFeeds::titleKey(QStringLiteral("Café")), NewsFeeds::titleKey(QStringLiteral("Cafe")));
}

// Four feeds: a 404, a disabled one, a good one and an ftp address. Only the good feed's headline
// comes back. Each failed enabled feed adds a note, in feed order. The disabled feed is neither
// requested nor noted.
TEST_F(NewsFeedsTest, NotesEveryFailedFeedAndSkipsDisabledOnes)
{
    server.serve(QStringLiteral("/ok"), 200, rss({ { "Fine", nullptr } }));
    server.serve(QStringLiteral("/gone"), 404, "<html>gone</html>");
    server.serve(QStringLiteral("/off"), 200, rss({ { "Never read", nullptr } }));
    const auto merged = runTask(news.headlines(
        { feed(QStringLiteral("World"), QStringLiteral("/gone")),
            feed(QStringLiteral("Off"), QStringLiteral("/off"), false),
            feed(QStringLiteral("Local"), QStringLiteral("/ok")),
            NewsFeed { QUuid::createUuid(), QStringLiteral("Typo"), QStringLiteral("ftp://nowhere"), true } },
        12));
    EXPECT_EQ(titles(merged.headlines), QStringList { QStringLiteral("Fine") });
    EXPECT_EQ(merged.notes,
        (QStringList { QStringLiteral("News: World didn't load (the server answered 404)."),
            QStringLiteral("News: Typo didn't load (not a web address).") }));
    EXPECT_EQ(server.requestCount(QStringLiteral("/off")), 0);
}

// The fifteen-minute window, counted to the second: at 899 s both headlines and cachedHeadlines
// still give the cached "First" after a single request; one more second and the next call reads
// the server again and sees "Second".
TEST_F(NewsFeedsTest, ReadsEachFeedAtMostOnceInFifteenMinutes)
{
    server.serve(QStringLiteral("/rss"), 200, rss({ { "First", nullptr } }));
    const NewsFeed world = feed(QStringLiteral("World"), QStringLiteral("/rss"));
    EXPECT_EQ(titles(runTask(news.cachedHeadlines(world))), QStringList { QStringLiteral("First") });
    server.serve(QStringLiteral("/rss"), 200, rss({ { "Second", nullptr } }));
    clock->advance(899s);
    EXPECT_EQ(titles(runTask(news.headlines({ world }, 12)).headlines), QStringList { QStringLiteral("First") });
    EXPECT_EQ(titles(runTask(news.cachedHeadlines(world))), QStringList { QStringLiteral("First") });
    EXPECT_EQ(server.requestCount(QStringLiteral("/rss")), 1);
    clock->advance(1s);
    EXPECT_EQ(titles(runTask(news.cachedHeadlines(world))), QStringList { QStringLiteral("Second") });
    EXPECT_EQ(server.requestCount(QStringLiteral("/rss")), 2);

    // A failed read is not cached: the next call reads again.
    server.serve(QStringLiteral("/flaky"), 503, "");
    // A 503 gives one note and caches nothing, so the good answer served next is seen on the very
    // next call without moving the clock.
    const NewsFeed flaky = feed(QStringLiteral("Flaky"), QStringLiteral("/flaky"));
    EXPECT_EQ(runTask(news.headlines({ flaky }, 12)).notes.size(), 1);
    server.serve(QStringLiteral("/flaky"), 200, rss({ { "Back", nullptr } }));
    EXPECT_EQ(titles(runTask(news.headlines({ flaky }, 12)).headlines), QStringList { QStringLiteral("Back") });
}

// The copy shares the address but gets its own id and name; each cachedHeadlines call must tag the
// story with the asking feed's name, whatever is held for the address.
TEST_F(NewsFeedsTest, TwoFeedsWithOneAddressKeepTheirOwnNames)
{
    server.serve(QStringLiteral("/rss"), 200, rss({ { "Shared story", nullptr } }));
    const NewsFeed first = feed(QStringLiteral("First name"), QStringLiteral("/rss"));
    NewsFeed second = first;
    second.id = QUuid::createUuid();
    second.name = QStringLiteral("Second name");
    EXPECT_EQ(runTask(news.cachedHeadlines(first)).at(0).source, QStringLiteral("First name"));
    EXPECT_EQ(runTask(news.cachedHeadlines(second)).at(0).source, QStringLiteral("Second name"));
}

// id() prefers the link when there is one; without it, source and title are joined by a bar.
TEST(HeadlineTest, IsKnownByItsLinkOrItsSourceAndTitle)
{
    Headline headline { QStringLiteral("Storm"), QStringLiteral("World"), std::nullopt, std::nullopt };
    EXPECT_EQ(headline.id(), QStringLiteral("World|Storm"));
    headline.link = QStringLiteral("https://example.org/storm");
    EXPECT_EQ(headline.id(), QStringLiteral("https://example.org/storm"));
}

} // namespace
