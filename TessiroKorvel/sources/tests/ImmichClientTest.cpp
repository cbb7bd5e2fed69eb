#include "TessiroKorvel/sources/ImmichClient.h"
#include "TessiroKorvel/sources/HttpError.h"
#include "TessiroKorvel/sources/testing/FakeImmichServer.h"
#include "platform/JsonError.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <QTcpServer>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

using Misbehaviour = FakeImmichServer::Misbehaviour;

class ImmichClientTest : public ::testing::Test
{
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<HttpClient> http
        = std::make_shared<HttpClient>(clock, HttpClient::Options { 4, 10, [] { return false; } });
    FakeImmichServer server;
    ImmichClient client { http, server.url(), QStringLiteral("good-key"), {} };

    void SetUp() override { server.acceptKey(QStringLiteral("good-key")); }
    void TearDown() override { EXPECT_TRUE(server.faults().isEmpty()) << server.faults().join("\n").toStdString(); }

    // The sentence a failed call ends in.
    template <class T> QString failureOf(QCoro::Task<T> task)
    {
        auto outcome = watch(std::move(task));
        EXPECT_TRUE(runUntil([&] { return outcome->done; }));
        EXPECT_TRUE(outcome->error);
        return outcome->error ? ImmichClient::describe(outcome->error) : QString();
    }
};

TEST(ImmichAddressTest, NormalisesWhatTheUserTyped)
{
    struct Row
    {
        const char* typed;
        const char* base; // nullptr: refused
    };
    const Row rows[] = {
        { "  192.168.1.20 \n", "http://192.168.1.20" },
        { "HTTPS://192.168.1.20:2283/api/", "https://192.168.1.20:2283" },
        { "http://192.168.1.20:2283/photos/albums/", "http://192.168.1.20:2283/photos" },
        { "http://192.168.1.20/albums/api", "http://192.168.1.20" },
        { "http://192.168.1.20/auth/login?continue=1#top", "http://192.168.1.20" },
        { "https://photos.example.org/immich//", "https://photos.example.org/immich" },
        // A password typed into the address is never kept with it.
        { "http://ada:s3cret@192.168.1.20:2283/", "http://192.168.1.20:2283" },
        { "ftp://192.168.1.20", nullptr },
        { "http://", nullptr },
        { "", nullptr },
        { "   ", nullptr },
        { "javascript:alert(1)", nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const std::optional<QUrl> base = ImmichClient::normalizedServer(QString::fromUtf8(row.typed));
        if (!row.base) {
            EXPECT_EQ(base, std::nullopt);
            continue;
        }
        ASSERT_TRUE(base);
        EXPECT_EQ(base->toString(QUrl::FullyEncoded), QString::fromUtf8(row.base));
    }
    EXPECT_EQ(ImmichClient::withDefaultPort(QUrl(QStringLiteral("http://nas.local")))->port(), 2283);
    EXPECT_EQ(ImmichClient::withDefaultPort(QUrl(QStringLiteral("https://nas.local"))), std::nullopt);
    EXPECT_EQ(ImmichClient::withDefaultPort(QUrl(QStringLiteral("http://nas.local:8080"))), std::nullopt);
}

TEST_F(ImmichClientTest, SendsTheRequestsAsTheServerExpectsThem)
{
    server.addPerson({ QStringLiteral("p1"), QStringLiteral("Ann"), false });
    server.addAsset({ .id = QStringLiteral("a/1"), .original = "original bytes", .preview = "preview bytes" });
    EXPECT_EQ(runTask(client.people()).size(), 1u);
    EXPECT_EQ(runTask(client.thumbnail(QStringLiteral("a/1"), ImmichClient::ThumbSize::preview)), "preview bytes");
    EXPECT_EQ(runTask(client.original(QStringLiteral("a/1"))), "original bytes");
    EXPECT_EQ(runTask(client.statistics(
                  Json { { "type", { { "eq", "IMAGE" } } }, { "visibility", { { "eq", "timeline" } } } })),
        1);

    const auto& requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].target, "/api/people?size=1000&withHidden=false");
    EXPECT_EQ(requests[1].target, "/api/assets/a%2F1/thumbnail?edited=true&size=preview");
    EXPECT_EQ(requests[2].target, "/api/assets/a%2F1/original?edited=true");
    for (const HttpRequest& request : requests) {
        SCOPED_TRACE(request.target.toStdString());
        EXPECT_EQ(request.header("accept"), "application/json");
        EXPECT_EQ(request.header("x-api-key"), "good-key");
        EXPECT_EQ(request.header("authorization"), "");
        EXPECT_EQ(request.header("content-type").isEmpty(), request.method == "GET");
    }
}

TEST_F(ImmichClientTest, ListsAlbumsAndPeopleThatHoldSomethingByName)
{
    server.addAlbum({ QStringLiteral("b"), QStringLiteral("beta"), 4, {} });
    server.addAlbum({ QStringLiteral("e"), QStringLiteral("empty"), 0, {} });
    server.addAlbum({ QStringLiteral("a1"), QStringLiteral("alpha"), 2, true });
    server.addAlbum({ QStringLiteral("a2"), QStringLiteral("Alpha"), 7, false });
    server.addPerson({ QStringLiteral("p1"), QStringLiteral("zoe"), false });
    server.addPerson({ QStringLiteral("p2"), QStringLiteral("Hidden Hal"), true });
    server.addPerson({ QStringLiteral("p3"), QStringLiteral(" \t "), false });
    server.addPerson({ QStringLiteral("p4"), QStringLiteral(" Ann"), false });

    QStringList names;
    for (const ImmichClient::Album& album : runTask(client.albums()))
        names << album.albumName;
    EXPECT_EQ(names, QStringList({ "alpha", "Alpha", "beta" }));
    names.clear();
    for (const ImmichClient::Person& person : runTask(client.people()))
        names << person.name;
    EXPECT_EQ(names, QStringList({ " Ann", "zoe" }));
}

TEST_F(ImmichClientTest, HoldsTheRandomCountBetweenOneAnd250AndAsksForExif)
{
    for (const auto& [asked, sent] : { std::pair { 0, 1 }, std::pair { 12, 12 }, std::pair { 500, 250 } }) {
        SCOPED_TRACE(asked);
        runTask(client.randomAssets(
            Json { { "type", { { "eq", "IMAGE" } } }, { "visibility", { { "eq", "timeline" } } } }, asked));
        const Json body = server.bodiesOf(QStringLiteral("/api/search/random")).back();
        EXPECT_EQ(body["size"], sent);
        EXPECT_EQ(body["withExif"], true);
    }
}

TEST_F(ImmichClientTest, PagesThroughAMetadataSearch)
{
    for (int i = 0; i < 5; ++i)
        server.addAsset({ .id = QStringLiteral("id%1").arg(i) });
    const Json filter { { "type", { { "eq", "IMAGE" } } }, { "visibility", { { "eq", "timeline" } } } };
    QStringList ids;
    std::optional<QString> cursor;
    do {
        const ImmichClient::SearchPage::Items page = runTask(client.searchMetadata(filter, 2, cursor));
        for (const ImmichClient::Asset& asset : page.items)
            ids << asset.id;
        cursor = page.nextCursor;
    } while (cursor);
    EXPECT_EQ(ids, QStringList({ "id0", "id1", "id2", "id3", "id4" }));
    EXPECT_EQ(runTask(client.smartSearch(QStringLiteral("beach"), filter, 3)).size(), 3u);
}

TEST_F(ImmichClientTest, PingsForPongOnly)
{
    struct Row
    {
        const char* body;
        bool pong;
    };
    for (const Row& row : { Row { R"({"res":"pong"})", true }, Row { R"({"res":"PONG"})", false },
             Row { "pong", false }, Row { "[]", false }, Row { R"({"res":1})", false } }) {
        SCOPED_TRACE(row.body);
        server.http().serve(QStringLiteral("/api/server/ping"), 200, row.body, "application/json");
        EXPECT_EQ(runTask(client.ping(5s)), row.pong);
    }
    server.http().serve(QStringLiteral("/api/server/ping"), 503, "");
    const auto error = runTaskExpectingError<ImmichClient::APIError>(client.ping(5s));
    EXPECT_EQ(error.status(), 503);
}

TEST_F(ImmichClientTest, TurnsEveryBadReplyIntoItsSentence)
{
    struct Row
    {
        const char* name;
        Misbehaviour how;
        const char* sentence;
    };
    using Kind = Misbehaviour::Kind;
    const Row rows[] = {
        { "401 with the server's message", { Kind::status, 401, "Invalid API key" }, "Invalid API key" },
        { "401 bare", { Kind::bareStatus, 401 }, "The server didn't accept Korvel's key. Sign in again." },
        { "403 bare", { Kind::bareStatus, 403 }, "Korvel's key isn't allowed to do that." },
        { "404 bare", { Kind::bareStatus, 404 }, "Not found on this server." },
        { "500 bare", { Kind::bareStatus, 500 }, "The server answered 500." },
        { "500 with a message", { Kind::status, 500, "Database is down" }, "Database is down" },
        { "malformed JSON", { Kind::malformed }, "The server answered in a way Korvel didn't expect. Is it Immich?" },
        { "cut short", { Kind::cutShort }, "The network connection dropped." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.misbehave(QStringLiteral("/api/albums"), row.how);
        EXPECT_EQ(failureOf(client.albums()), QString::fromUtf8(row.sentence));
    }
    server.http().route(QStringLiteral("/api/albums"), [](const HttpExchange& e) {
        e.answer(400, R"({"message":["size must be a number","size must not be less than 1"]})", "application/json");
    });
    EXPECT_EQ(failureOf(client.albums()), QStringLiteral("size must be a number; size must not be less than 1"));

    // A 2xx answer of another shape is no success either.
    server.http().serve(QStringLiteral("/api/users/me"), 200, R"({"id":"u"})", "application/json");
    EXPECT_EQ(
        failureOf(client.me()), QStringLiteral("The server answered in a way Korvel didn't expect. Is it Immich?"));
}

TEST_F(ImmichClientTest, ASlowServerRunsIntoTheEndpointsTimeLimit)
{
    server.misbehave(QStringLiteral("/api/search/random"), { Misbehaviour::Kind::silent });
    auto outcome = watch(client.randomAssets(Json(), 3));
    ASSERT_TRUE(runUntil([&] { return server.http().requestCount(QStringLiteral("/api/search/random")) == 1; }));
    // Kept alive with nothing sent: the 15 s without a byte end it.
    clock->advance(15s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(ImmichClient::describe(outcome->error), QStringLiteral("The server didn't answer in time."));
}

TEST_F(ImmichClientTest, CapsADownloadWhateverTheServerAnnounces)
{
    server.addAsset({ .id = QStringLiteral("huge") });
    server.http().route(QStringLiteral("/api/assets/huge/original"),
        [](const HttpExchange& e) { e.cutShort(ImmichClient::maxDownloadBytes + 1, "\xff\xd8\xff"); });
    const HttpError error = runTaskExpectingError<HttpError>(client.original(QStringLiteral("huge")));
    EXPECT_EQ(error.kind(), HttpError::Kind::tooLarge);
}

TEST_F(ImmichClientTest, RefusesAWrongKeyAndSignsOutWhateverHappens)
{
    const ImmichClient stranger { http, server.url(), QStringLiteral("wrong-key"), {} };
    const auto refused = runTaskExpectingError<ImmichClient::APIError>(stranger.me());
    EXPECT_EQ(refused.status(), 401);
    EXPECT_EQ(refused.message(), QStringLiteral("Invalid API key"));

    server.misbehave(QStringLiteral("/api/auth/logout"), { Misbehaviour::Kind::bareStatus, 500 });
    runTask(client.logout());
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
    closed.close();
    runTask(ImmichClient { http, nowhere, {}, QStringLiteral("token") }.logout());
}

TEST_F(ImmichClientTest, ProbesTheAddressThenTheDefaultPort)
{
    EXPECT_EQ(runTask(ImmichClient::probe(http, server.url())), server.url());

    // Nothing listens at the typed address; Immich answers on the "default" port.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const int freePort = closed.serverPort();
    closed.close();
    const QUrl typed(QStringLiteral("http://127.0.0.1"));
    QUrl atDefault = typed;
    atDefault.setPort(server.url().port());
    EXPECT_EQ(runTask(ImmichClient::probe(http, typed, server.url().port())), atDefault);

    // Nothing anywhere: the first ping's failure is the one told.
    const QUrl deadAddress(QStringLiteral("http://127.0.0.1:%1").arg(freePort));
    EXPECT_EQ(failureOf(ImmichClient::probe(http, deadAddress)), QStringLiteral("Couldn't reach the server."));

    // Something answered, but not Immich.
    server.http().serve(QStringLiteral("/api/server/ping"), 404, "<html>Not Found</html>", "text/html");
    auto error = runTaskExpectingError<ImmichClient::APIError>(ImmichClient::probe(http, server.url()));
    EXPECT_EQ(error.status(), 0);
    EXPECT_EQ(error.message(), QStringLiteral("No Immich server answered at that address."));
}

} // namespace
