/*
 * Tests UpdateCheck, which fetches a JSON release manifest and offers the release only when its
 * build number is above the running one. It can also open the release page or the download link. A
 * check sets checking while it runs and records lastChecked. It then leaves either an available
 * release or an error text prefixed with the host. The fixture wires a manual clock, an HttpClient
 * on that clock and a loopback test server, and records URLs instead of opening them.
 */
#include "TessiroKorvel/shell/UpdateCheck.h"

#include "TessiroKorvel/sources/HttpClient.h"
#include "TessiroKorvel/sources/testing/TestHttpServer.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

struct UpdateCheckFixture
{
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>(clock);
    TestHttpServer server;
    std::vector<QUrl> opened;

    // Defaults to build 40 and the loopback manifest path; a non-empty manifest URL replaces the
    // path so a test can point at a disallowed address.
    std::unique_ptr<UpdateCheck> make(qint64 currentBuild = 40, QUrl manifest = {})
    {
        UpdateCheck::Environment env;
        env.manifest = manifest.isEmpty() ? server.url(QStringLiteral("/tessiro/korvel/korvel.json")) : manifest;
        env.currentBuild = currentBuild;
        env.clock = clock;
        env.http = http;
        env.openUrl = [this](const QUrl& url) { opened.push_back(url); };
        return std::make_unique<UpdateCheck>(std::move(env));
    }
};

// A manifest for build 41, one above the fixture's default, so it counts as an update.
const QByteArray newer = R"({"version": "1.5", "build": 41, "url": "https://example.com/korvel-1.5.deb"})";

} // namespace

TEST(UpdateCheckTest, ReadsTheManifestAsAPersonWouldSeeIt)
{
    struct Row
    {
        const char* name;
        int status;
        QByteArray body;
        std::optional<qint64> available; // the build offered, if any
        bool fails;
    };
    // A good manifest needs an integer build and an https url; page may be missing or null, and
    // extra keys are ignored. A build of 40 or below gives no offer and no error. Any malformed
    // body, any http link, or any non-200 status, even with a good body, gives an error and no
    // offer.
    const Row rows[] = {
        { "newer build", 200, newer, 41, false },
        { "same build", 200, R"({"version": "1.4", "build": 40, "url": "https://example.com/k.deb"})", std::nullopt,
            false },
        { "older build", 200, R"({"version": "1.3", "build": 39, "url": "https://example.com/k.deb"})", std::nullopt,
            false },
        { "with a page", 200,
            R"({"version": "2", "build": 50, "url": "https://example.com/k.deb", "page": "https://example.com/notes", "x": 1})",
            50, false },
        { "page null", 200, R"({"version": "2", "build": 50, "url": "https://example.com/k.deb", "page": null})", 50,
            false },
        { "bad JSON", 200, "{\"version\": \"1.5\", \"build\": ", std::nullopt, true },
        { "build as text", 200, R"({"version": "1.5", "build": "41", "url": "https://example.com/k.deb"})",
            std::nullopt, true },
        { "build with a fraction", 200, R"({"version": "1.5", "build": 41.5, "url": "https://example.com/k.deb"})",
            std::nullopt, true },
        { "no url", 200, R"({"version": "1.5", "build": 41})", std::nullopt, true },
        { "http download link", 200, R"({"version": "1.5", "build": 41, "url": "http://example.com/k.deb"})",
            std::nullopt, true },
        { "http page", 200,
            R"({"version": "1.5", "build": 41, "url": "https://example.com/k.deb", "page": "http://example.com/"})",
            std::nullopt, true },
        { "not an object", 200, "[1, 2]", std::nullopt, true },
        { "404", 404, "not here", std::nullopt, true },
        { "500 with a good body", 500, newer, std::nullopt, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpdateCheckFixture f;
        f.server.serve(QStringLiteral("/tessiro/korvel/korvel.json"), row.status, row.body, "application/json");
        auto check = f.make();
        runTask(check->check(false));
        EXPECT_FALSE(check->checking());
        EXPECT_TRUE(check->lastChecked().has_value());
        // Compares only the offered build, so each row needs a single number; nullopt means no
        // release is offered.
        EXPECT_EQ(check->available() ? std::optional(check->available()->build) : std::nullopt, row.available);
        if (row.fails) {
            ASSERT_TRUE(check->error().has_value());
            // Every failure text starts with the host it tried, here the loopback server.
            EXPECT_TRUE(check->error()->startsWith(QStringLiteral("Couldn't reach 127.0.0.1: ")))
                << check->error()->toStdString();
        } else {
            EXPECT_EQ(check->error(), std::nullopt);
        }
    }
}

TEST(UpdateCheckTest, AServerThatNeverAnswersRunsOutOfTime)
{
    UpdateCheckFixture f;
    // A handler that never answers keeps the request open until the client's timeout.
    f.server.route(QStringLiteral("/tessiro/korvel/korvel.json"), [](const HttpExchange&) {});
    auto check = f.make();
    auto outcome = watch(check->check(false));
    ASSERT_TRUE(runUntil([&] { return f.server.requestCount(QStringLiteral("/tessiro/korvel/korvel.json")) == 1; }));
    EXPECT_TRUE(check->checking());
    // A second check while one runs is dropped: no second request.
    runTask(check->check(false));
    // Nothing has ended at 14 s, and one more second brings the timeout, so the limit lies after
    // 14 s and by 15 s on the manual clock.
    f.clock->advance(14s);
    drainEvents();
    EXPECT_FALSE(outcome->done);
    f.clock->advance(1s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_FALSE(check->checking());
    EXPECT_EQ(check->available(), std::nullopt);
    EXPECT_EQ(check->error(), QStringLiteral("Couldn't reach 127.0.0.1: the server took too long to answer"));
    EXPECT_EQ(f.server.requestCount(QStringLiteral("/tessiro/korvel/korvel.json")), 1);
}

TEST(UpdateCheckTest, AFailureForgetsTheReleaseAndAQuietOneKeepsNoText)
{
    UpdateCheckFixture f;
    int status = 200;
    f.server.route(QStringLiteral("/tessiro/korvel/korvel.json"),
        [&](const HttpExchange& e) { e.answer(status, newer, "application/json"); });
    auto check = f.make();
    // A check with true still records the release it finds.
    runTask(check->check(true));
    ASSERT_TRUE(check->available().has_value());
    EXPECT_EQ(check->available()->version, QStringLiteral("1.5"));

    status = 404;
    runTask(check->check(false));
    // The failed check drops the earlier release instead of keeping a stale offer.
    EXPECT_EQ(check->available(), std::nullopt);
    EXPECT_EQ(check->error(), QStringLiteral("Couldn't reach 127.0.0.1: the server answered 404"));
    runTask(check->check(true));
    // A failing check with true clears the error text instead of setting it.
    EXPECT_EQ(check->error(), std::nullopt);
}

TEST(UpdateCheckTest, OpensThePageElseTheDownloadOnlyOverHttps)
{
    UpdateCheckFixture f;
    QByteArray body = newer;
    f.server.route(QStringLiteral("/tessiro/korvel/korvel.json"),
        [&](const HttpExchange& e) { e.answer(200, body, "application/json"); });
    auto check = f.make();
    check->openDownload(); // nothing known yet
    EXPECT_TRUE(f.opened.empty());
    runTask(check->check(false));
    // Opens the 1.5 download link because that manifest has no page; once 1.6 arrives with a page,
    // the page is opened instead.
    check->openDownload();
    body = R"({"version": "1.6", "build": 42, "url": "https://example.com/k.deb", "page": "https://example.com/1.6"})";
    runTask(check->check(false));
    check->openDownload();
    EXPECT_EQ(f.opened,
        (std::vector<QUrl> { QUrl(QStringLiteral("https://example.com/korvel-1.5.deb")),
            QUrl(QStringLiteral("https://example.com/1.6")) }));
}

TEST(UpdateCheckTest, FetchesOnlyAnHttpsManifestOrALoopbackOne)
{
    // Manifests may use https on any host, or plain http only on a loopback host, IPv4 or IPv6;
    // other schemes are refused, and the built-in manifestUrl must pass the same rule.
    EXPECT_TRUE(
        UpdateCheck::isAllowedManifest(QUrl(QStringLiteral("https://orvantis.com/tessiro/korvel/korvel.json"))));
    EXPECT_TRUE(UpdateCheck::isAllowedManifest(QUrl(QStringLiteral("http://127.0.0.1:8080/korvel.json"))));
    EXPECT_TRUE(UpdateCheck::isAllowedManifest(QUrl(QStringLiteral("http://[::1]:8080/korvel.json"))));
    EXPECT_FALSE(UpdateCheck::isAllowedManifest(QUrl(QStringLiteral("http://orvantis.com/korvel.json"))));
    EXPECT_FALSE(UpdateCheck::isAllowedManifest(QUrl(QStringLiteral("ftp://127.0.0.1/korvel.json"))));
    EXPECT_TRUE(UpdateCheck::isAllowedManifest(UpdateCheck::manifestUrl()));

    UpdateCheckFixture f;
    auto check = f.make(40, QUrl(QStringLiteral("http://orvantis.invalid/korvel.json")));
    // A disallowed manifest gives no offer and an error that still names its host.
    runTask(check->check(false));
    EXPECT_EQ(check->available(), std::nullopt);
    EXPECT_EQ(
        check->error(), QStringLiteral("Couldn't reach orvantis.invalid: the release manifest isn't an https address"));
}

TEST(UpdateCheckTest, ReadsTheBuildNumberAsAWholeNumberOrZero)
{
    struct Row
    {
        const char* text;
        qint64 build;
    };
    // parseBuild accepts only an optional sign followed by digits. Anything else gives 0,
    // including a dotted version, empty text, trailing letters or a leading space.
    for (Row row : { Row { "41", 41 }, Row { "+7", 7 }, Row { "-3", -3 }, Row { "1.4.2", 0 }, Row { "", 0 },
             Row { "12a", 0 }, Row { " 5", 0 } }) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(UpdateCheck::parseBuild(QString::fromLatin1(row.text)), row.build);
    }
}

TEST(UpdateCheckTest, ChecksDailyFromTheStartAndNotAsAStoreCopy)
{
    UpdateCheckFixture f;
    f.server.serve(QStringLiteral("/tessiro/korvel/korvel.json"), 200, newer, "application/json");
    auto check = f.make();
    // startDaily checks at once and then daily: there is still only one request at 23 h, and a
    // second comes once the clock reaches 24 h.
    check->startDaily();
    const QString path = QStringLiteral("/tessiro/korvel/korvel.json");
    ASSERT_TRUE(runUntil([&] { return f.server.requestCount(path) == 1 && !check->checking(); }));
    f.clock->advance(23h);
    drainEvents();
    EXPECT_EQ(f.server.requestCount(path), 1);
    f.clock->advance(1h);
    ASSERT_TRUE(runUntil([&] { return f.server.requestCount(path) == 2; }));

    UpdateCheck::Environment env;
    env.manifest = f.server.url(path);
    env.clock = f.clock;
    env.http = f.http;
    // A store copy never schedules checks, so runsDaily stays false after startDaily.
    env.storeCopy = true;
    UpdateCheck store(env);
    store.startDaily();
    EXPECT_FALSE(store.runsDaily());
}
