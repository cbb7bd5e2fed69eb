/*
 * Tests HttpClient against the fixture's loopback server and a clock the test advances by hand, so
 * time limits expire without real waiting. Each request carries a URL, Limits and headers; judging
 * by the timing cases, Limits holds the total time, the idle time and the body cap, in that order.
 * get runs a request to a Response with status, body and final URL, failure runs one that must end
 * in an HttpError and returns it so its kind can be checked, and watch keeps a request running
 * with its outcome open to inspection while the clock moves.
 */
#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/tests/LoopbackTest.h"
#include "platform/AsyncErrors.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

class HttpClientTest : public LoopbackTest
{
protected:
    // Builds a request for a path on the loopback server, with the given limits and no extra
    // headers.
    HttpClient::Request request(const QString& path, HttpClient::Limits limits = {})
    {
        return HttpClient::Request { server.url(path), limits, {} };
    }
    HttpClient::Response get(const QString& path, HttpClient::Limits limits = {})
    {
        return runTask(http->get(request(path, limits)));
    }
    // Fails the test unless the request ends with an HttpError, which it returns.
    HttpError failure(HttpClient::Request request)
    {
        return runTaskExpectingError<HttpError>(http->get(std::move(request)));
    }
    HttpError failure(const QString& path, HttpClient::Limits limits = {}) { return failure(request(path, limits)); }
};

// A 404 or 500 is a response, not an error, and an empty 503 body comes back empty; the header
// sent as User-Agent is looked up in the server's record by its lowercase name.
TEST_F(HttpClientTest, ReturnsTheBodyOfEveryStatusAndSendsTheGivenHeaders)
{
    struct Row
    {
        int status;
        QByteArray body;
    };
    for (const Row& row :
        { Row { 200, "<rss/>" }, Row { 404, "<html>gone</html>" }, Row { 500, "oops" }, Row { 503, "" } }) {
        SCOPED_TRACE(row.status);
        server.serve(QStringLiteral("/page"), row.status, row.body);
        HttpClient::Request r = request(QStringLiteral("/page"));
        r.headers = { { "User-Agent", "Tessiro Korvel" } };
        const HttpClient::Response response = runTask(http->get(r));
        EXPECT_EQ(response.status, row.status);
        EXPECT_EQ(response.body, row.body);
        EXPECT_EQ(server.requests().back().header("user-agent"), "Tessiro Korvel");
    }
}

TEST_F(HttpClientTest, RefusesAddressesThatAreNotWebAddressesWithoutAnyRequest)
{
    // A scheme other than http or https, an empty URL and one with no host are all badAddress, and
    // none of them reaches the server.
    for (const char* text : { "ftp://127.0.0.1/feed", "file:///etc/passwd", "", "http://", "data:text/plain,hi",
             "webcal://127.0.0.1/cal.ics" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(failure(HttpClient::Request { QUrl(QString::fromLatin1(text)), {}, {} }).kind(),
            HttpError::Kind::badAddress);
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, FollowsRedirectsButNotInCirclesOrOffTheWeb)
{
    server.route(QStringLiteral("/old"), [](const HttpExchange& e) { e.redirect(301, "/new"); });
    server.serve(QStringLiteral("/new"), 200, "moved here");
    const HttpClient::Response moved = get(QStringLiteral("/old"));
    EXPECT_EQ(moved.body, "moved here");
    // The response reports the URL reached after the redirect, not the one asked for.
    EXPECT_EQ(moved.url.path(), QStringLiteral("/new"));

    server.route(QStringLiteral("/loop"), [](const HttpExchange& e) { e.redirect(302, "/loop"); });
    // A page redirecting to itself fails once the follows run out.
    EXPECT_EQ(failure(QStringLiteral("/loop")).kind(), HttpError::Kind::redirectLoop);
    // Qt may send a request again on a fresh connection, but the loop stays bounded.
    EXPECT_GE(server.requestCount(QStringLiteral("/loop")), options.maxRedirects + 1);
    // The first request plus maxRedirects follows is the floor and twice that the ceiling.
    EXPECT_LE(server.requestCount(QStringLiteral("/loop")), 2 * (options.maxRedirects + 1));

    for (const QByteArray& target :
        { QByteArray("file:///etc/passwd"), QByteArray("ftp://127.0.0.1/x"), QByteArray("data:text/plain,secret") }) {
        SCOPED_TRACE(target.toStdString());
        // Redirects to file, ftp or data URLs end the request with redirectRefused instead of
        // being followed.
        server.route(QStringLiteral("/away"), [target](const HttpExchange& e) { e.redirect(302, target); });
        EXPECT_EQ(failure(QStringLiteral("/away")).kind(), HttpError::Kind::redirectRefused);
    }
}

TEST_F(HttpClientTest, StopsReadingAtTheBodyCap)
{
    // Here the cap is 64 KiB, with a 30 s total and a 15 s idle limit.
    const HttpClient::Limits small { 30s, 15s, 64 * 1024 };
    server.route(QStringLiteral("/endless"), [](const HttpExchange& e) { e.endless(); });
    EXPECT_EQ(failure(QStringLiteral("/endless"), small).kind(), HttpError::Kind::tooLarge);
    // The endless sender is expected to have sent under 16 MiB, so reading stopped near the cap
    // rather than running on.
    EXPECT_LT(server.endlessBytesSent(), 16 * 1024 * 1024);

    // A length over the cap fails on the headers, without waiting for a body that never comes.
    server.route(QStringLiteral("/huge"),
        [](const HttpExchange& e) { e.raw("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\nabc", false); });
    EXPECT_EQ(failure(QStringLiteral("/huge"), small).kind(), HttpError::Kind::tooLarge);

    // The cap is inclusive: exactly 65536 bytes pass and 65537 fail.
    server.serve(QStringLiteral("/exact"), 200, QByteArray(small.maxBytes, 'x'));
    EXPECT_EQ(get(QStringLiteral("/exact"), small).body.size(), small.maxBytes);
    server.serve(QStringLiteral("/over"), 200, QByteArray(small.maxBytes + 1, 'x'));
    EXPECT_EQ(failure(QStringLiteral("/over"), small).kind(), HttpError::Kind::tooLarge);
}

TEST_F(HttpClientTest, ASilentServerRunsIntoTheIdleLimit)
{
    // The handler never answers, so only a time limit can end the request.
    server.route(QStringLiteral("/silent"), [](const HttpExchange&) {});
    const HttpClient::Limits limits { 60s, 20s, 1024 };
    auto outcome = watch(http->get(request(QStringLiteral("/silent"), limits)));
    // Waiting for the request to arrive first makes the 20 s count from a request actually in
    // flight.
    ASSERT_TRUE(waitForRequests(QStringLiteral("/silent")));
    // With a 60 s total and a 20 s idle limit, the idle one fires first.
    ASSERT_TRUE(endsAtLimit(20s, *outcome));
    ASSERT_TRUE(outcome->errorAs<HttpError>());
    EXPECT_EQ(outcome->errorAs<HttpError>()->kind(), HttpError::Kind::timedOut);
}

TEST_F(HttpClientTest, ATricklingServerRunsIntoTheTotalLimit)
{
    std::optional<HttpExchange> kept;
    server.route(QStringLiteral("/trickle"), [&](const HttpExchange& e) {
        // Announces 100000 bytes but sends none, and keeps the exchange so the test can trickle
        // bytes later.
        e.raw("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", false);
        kept = e;
    });
    const HttpClient::Limits limits { 30s, 10s, 1024 * 1024 };
    auto outcome = watch(http->get(request(QStringLiteral("/trickle"), limits)));
    ASSERT_TRUE(runUntil([&] { return kept.has_value(); }));
    // A byte every 9 seconds keeps the idle limit away; the total limit still ends it.
    for (int i = 0; i < 3 && !outcome->done; ++i) {
        // Waiting for a newly scheduled timer shows the client has seen the byte and restarted its
        // idle wait before the clock moves on.
        const long timers = clock->scheduledCount();
        kept->raw("x", false);
        ASSERT_TRUE(runUntil([&] { return clock->scheduledCount() > timers; }));
        // 9 s stays under the 10 s idle limit.
        clock->advance(9s);
        drainEvents();
    }
    // Three rounds make 27 s, still under the 30 s total.
    EXPECT_FALSE(outcome->done);
    // 27 + 3 = 30 s reaches the total limit.
    clock->advance(3s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->errorAs<HttpError>());
    EXPECT_EQ(outcome->errorAs<HttpError>()->kind(), HttpError::Kind::timedOut);
}

TEST_F(HttpClientTest, NamesEachWayAConnectionFails)
{
    // Promises 1000 bytes, sends a fragment and closes: connectionLost, as is a connection closed
    // with no reply at all.
    server.route(QStringLiteral("/cut"), [](const HttpExchange& e) { e.cutShort(1000, "{\"partial\":"); });
    EXPECT_EQ(failure(QStringLiteral("/cut")).kind(), HttpError::Kind::connectionLost);
    server.route(QStringLiteral("/drop"), [](const HttpExchange& e) { e.drop(); });
    EXPECT_EQ(failure(QStringLiteral("/drop")).kind(), HttpError::Kind::connectionLost);
    server.route(QStringLiteral("/garbage"),
        [](const HttpExchange& e) { e.raw("SSH-2.0-OpenSSH_9.2\r\nProtocol mismatch.\r\n", false); });
    // Qt gives up on a server that speaks another protocol by closing the connection.
    EXPECT_EQ(failure(QStringLiteral("/garbage")).kind(), HttpError::Kind::connectionLost);

    QTcpServer closed;
    // Port 0 lets the system pick a free port; closing the listener leaves an address nobody
    // answers on, which is reported as refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl nobody(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    EXPECT_EQ(failure(HttpClient::Request { nobody, {}, {} }).kind(), HttpError::Kind::refused);
    // With the fixture's offline flag set, the same address is reported offline rather than
    // refused.
    offline = true;
    EXPECT_EQ(failure(HttpClient::Request { nobody, {}, {} }).kind(), HttpError::Kind::offline);
}

TEST_F(HttpClientTest, RefusesACertificateNobodyVouchesFor)
{
    server.useTls();
    server.serve(QStringLiteral("/feed"), 200, "<rss/>");
    EXPECT_EQ(failure(QStringLiteral("/feed")).kind(), HttpError::Kind::notTrusted);
    // No request reaches the handler, so the refusal comes before any HTTP exchange.
    EXPECT_EQ(server.requestCount(QStringLiteral("/feed")), 0);
}

TEST_F(HttpClientTest, KeepsNoCookies)
{
    server.route(QStringLiteral("/login"), [](const HttpExchange& e) {
        e.answer(200, "hi", "text/plain", { { "Set-Cookie", "session=secret; Path=/" } });
    });
    server.serve(QStringLiteral("/next"), 200, "again");
    get(QStringLiteral("/login"));
    get(QStringLiteral("/next"));
    // The cookie set by /login is not sent with /next.
    EXPECT_EQ(server.requests().back().header("cookie"), QByteArray());
}

TEST_F(HttpClientTest, RunsAtMostTheAllowedRequestsPerHostAtOnce)
{
    options.connectionsPerHost = 2;
    // The client is rebuilt so the changed options apply to it.
    http = std::make_shared<HttpClient>(clock, options);
    std::vector<HttpExchange> held;
    server.route(QStringLiteral("/slow"), [&](const HttpExchange& e) { held.push_back(e); });
    std::vector<std::shared_ptr<TaskOutcome<HttpClient::Response>>> outcomes;
    for (int i = 0; i < 5; ++i)
        outcomes.push_back(watch(http->get(request(QStringLiteral("/slow")))));
    ASSERT_TRUE(runUntil([&] { return held.size() == 2; }));
    // Draining more events gives a third request the chance to slip through if the per-host cap
    // leaked.
    drainEvents(20);
    EXPECT_EQ(held.size(), 2u);

    // Each answer lets the next waiting request go, in the order they were made.
    held[0].answer(200, "first");
    ASSERT_TRUE(runUntil([&] { return outcomes[0]->done && held.size() == 3; }));
    EXPECT_EQ(outcomes[0]->value->body, "first");
    // outcomes[3] is still queued behind outcomes[1] and outcomes[2].
    EXPECT_FALSE(outcomes[3]->done);

    // The rest run out of time, those still waiting for a slot included.
    clock->advance(30s);
    ASSERT_TRUE(
        runUntil([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; }); }));
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
        ASSERT_TRUE(outcomes[i]->errorAs<HttpError>()) << i;
        EXPECT_EQ(outcomes[i]->errorAs<HttpError>()->kind(), HttpError::Kind::timedOut);
    }
    // Only three requests ever reached the server; the two still queued timed out without being
    // sent.
    EXPECT_EQ(held.size(), 3u);
}

TEST_F(HttpClientTest, CancellingEndsTheRequestAtOnce)
{
    server.route(QStringLiteral("/silent"), [](const HttpExchange&) {});
    CancelToken cancel;
    auto outcome = watch(http->get(request(QStringLiteral("/silent")), cancel));
    ASSERT_TRUE(waitForRequests(QStringLiteral("/silent")));
    // Cancelling while the server stays silent ends the request with Cancelled, with no clock
    // advance needed.
    cancel.cancel();
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->errorAs<Cancelled>());
}

TEST_F(HttpClientTest, ARequestOutlivesItsClient)
{
    std::optional<HttpExchange> kept;
    server.route(QStringLiteral("/later"), [&](const HttpExchange& e) { kept = e; });
    auto outcome = watch(http->get(request(QStringLiteral("/later"))));
    ASSERT_TRUE(runUntil([&] { return kept.has_value(); }));
    // Releasing the fixture's client does not end the request; the late answer still reaches the
    // outcome.
    http.reset();
    kept->answer(200, "still here");
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(outcome->value->body, "still here");
}

} // namespace
