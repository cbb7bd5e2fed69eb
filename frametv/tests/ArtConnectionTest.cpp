/*
 * Tests ArtConnection against the fake Frame: pairing and token reuse, certificate pinning,
 * handshake waits and their limits, picking replies out of other traffic, error answers,
 * deadlines, dropped channels and reopening. Each test steers tv.state or per-request handlers,
 * drives the connection with runTask, or with watch and runUntil for work still pending, and
 * checks what the fake recorded in tv.seen. Time passes only when a test moves the manual clock,
 * so a timeout test first waits until a timer of the expected length is pending and then advances
 * past it.
 */
#include "frametv/testing/FakeTvFixture.h"
#include "platform/WebSocketQueue.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace {

class ArtConnectionTest : public FakeTvFixture
{
};

// A first connection without a token makes the fake issue exactly one token, which the connection
// keeps, and pins the certificate's fingerprint; a second connection presenting that token gets no
// new one.
TEST_F(ArtConnectionTest, PairsOverTlsKeepsTheIssuedTokenAndPinsTheCertificate)
{
    auto art = connection();
    runTask(art->connect());
    EXPECT_TRUE(art->isConnected());
    ASSERT_EQ(tv.seen.issuedTokens.size(), 1);
    EXPECT_EQ(art->token(), tv.seen.issuedTokens.front());
    ASSERT_EQ(tv.seen.openings.size(), 1u);
    EXPECT_TRUE(tv.seen.openings[0].secure);
    EXPECT_EQ(tv.seen.openings[0].name, "Tessiro Korvel");
    EXPECT_EQ(tv.seen.openings[0].token, std::nullopt);
    EXPECT_EQ(pins->pin(tv.host()), tv.certificateFingerprint());

    // Next time the token is presented and the TV asks nothing.
    auto again = connection(art->token());
    runTask(again->connect());
    EXPECT_EQ(tv.seen.openings.back().token, art->token());
    EXPECT_EQ(tv.seen.issuedTokens.size(), 1);
    EXPECT_EQ(again->token(), art->token());
}

// The first handshake timer is 15 s only when a token is presented on the secure port; a first
// pairing, or any connection on the plain port, waits 60 s. Ignoring the pairing and never sending
// ready keep connect pending so its timer can be read.
TEST_F(ArtConnectionTest, FirstWaitIsShortOnlyWithATokenOnTheSecurePort)
{
    struct Row
    {
        std::optional<QString> token;
        bool secure;
        std::chrono::milliseconds limit;
    };
    tv.state.pairing = FakeFrameTv::Pairing::ignore;
    tv.state.sendsReady = false;
    for (const Row& row : { Row { QStringLiteral("1234"), true, 15s }, Row { std::nullopt, true, 60s },
             Row { QStringLiteral("1234"), false, 60s } }) {
        SCOPED_TRACE(row.limit.count());
        tv.state.framesBeforeConnect.clear();
        auto art = connection(row.token, row.secure ? tv.securePort() : tv.plainPort());
        // Counts taken before this row, so history()[timers] is the first timer this row's connect
        // scheduled.
        const std::size_t openings = tv.seen.openings.size();
        const std::size_t timers = clock->history().size();
        auto outcome = watch(art->connect());
        ASSERT_TRUE(runUntil([&] { return tv.seen.openings.size() > openings && clock->history().size() > timers; }));
        EXPECT_EQ(clock->history()[timers], row.limit);
        EXPECT_FALSE(outcome->done);
        if (!row.secure) {
            // The plain port never pairs: the channel connects, and no token is sent.
            EXPECT_FALSE(tv.seen.openings.back().secure);
            EXPECT_EQ(tv.seen.openings.back().token, std::nullopt);
        }
        // Closing ends the pending connect so the next row starts with no open channel.
        art->close();
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    }
}

// With pairing ignored, no connect event ever comes. If nothing else arrived either, the timeout
// label adds a hint to accept the prompt on the TV; if other events arrived, the label names only
// the awaited event.
TEST_F(ArtConnectionTest, TimedOutHandshakeNamesWhatItAwaited)
{
    struct Row
    {
        std::vector<json> before;
        const char* label;
    };
    tv.state.pairing = FakeFrameTv::Pairing::ignore;
    const json skipped = { { "event", "ms.channel.clientConnect" } };
    for (const Row& row : { Row { {}, "ms.channel.connect (accept the prompt on the TV)" },
             Row { { skipped, skipped }, "ms.channel.connect" } }) {
        SCOPED_TRACE(row.label);
        tv.state.framesBeforeConnect = row.before;
        auto art = connection();
        const long timers = clock->scheduledCount();
        auto outcome = watch(art->connect());
        // Each skipped event starts a wait of its own.
        const long waits = long(row.before.size()) + 1;
        // For example two skipped events give three timers in all; only the last one, of 60 s, is
        // let pass.
        ASSERT_TRUE(runUntil([&] { return clock->scheduledCount() == timers + waits; }));
        expire(60s);
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::channelTimeout(row.label));
        EXPECT_FALSE(art->isConnected());
    }
}

// Three unrelated events before connect and nine before ready are still accepted; the next test
// shows that ten before ready fail.
TEST_F(ArtConnectionTest, SkipsNoiseBeforeConnectAndUpToNineFramesBeforeReady)
{
    tv.state.framesBeforeConnect = { { { "event", "ms.channel.clientConnect" } }, { { "event", "ed.edenTV.update" } },
        { { "event", "ms.voiceApp.hide" } } };
    tv.state.framesBeforeReady.assign(9, json { { "event", "ms.channel.clientConnect" } });
    auto art = connection();
    runTask(art->connect());
    EXPECT_TRUE(art->isConnected());
}

TEST_F(ArtConnectionTest, ReadyPhaseFailuresCloseAndKeepTheIssuedToken)
{
    struct Row
    {
        const char* name;
        std::vector<json> beforeReady;
        bool sendsReady;
        FrameError error;
    };
    // Ten frames before ready exceed the limit; an ms.error ends the ready phase with its data as
    // the text, empty when there is none, and a token inside JSON text is replaced before it is
    // quoted.
    const std::vector<Row> rows = {
        { "ten other frames", std::vector<json>(10, json { { "event", "ms.channel.clientConnect" } }), true,
            FrameError::connectionFailed("no ms.channel.ready") },
        { "error without data", { { { "event", "ms.error" } } }, true, FrameError::connectionFailed("") },
        { "error with a text", { { { "event", "ms.error" }, { "data", "busy" } } }, true,
            FrameError::connectionFailed("busy") },
        { "error with JSON text holding a token",
            { { { "event", "ms.error" }, { "data", R"({"message":"denied","token":"12345678"})" } } }, true,
            FrameError::connectionFailed(R"({"message":"denied","token":"<redacted>"})") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        tv.state.framesBeforeReady = row.beforeReady;
        // The fake does not know "stale", so it issues a new token; each row checks that the
        // connection keeps that token although the ready phase failed.
        auto art = connection(QStringLiteral("stale"));
        EXPECT_EQ(frameError(art->connect()), row.error);
        EXPECT_FALSE(art->isConnected());
        EXPECT_EQ(art->token(), tv.seen.issuedTokens.back());
    }
    EXPECT_EQ(FrameError::connectionFailed("").description(), "connection failed: ");
    // Nothing proved the TV yet, so nothing was pinned.
    EXPECT_EQ(pins->pin(tv.host()), std::nullopt);
}

// A refused pairing gives unauthorized with a fixed description and leaves the connection with no
// token.
TEST_F(ArtConnectionTest, RefusedPairing)
{
    tv.state.pairing = FakeFrameTv::Pairing::refuse;
    auto art = connection();
    const FrameError error = frameError(art->connect());
    EXPECT_EQ(error, FrameError::unauthorized());
    EXPECT_EQ(error.description(), "the TV refused the connection (pairing denied)");
    EXPECT_FALSE(art->isConnected());
    EXPECT_EQ(art->token(), std::nullopt);
}

TEST_F(ArtConnectionTest, DeeplyNestedJsonIsABadResponse)
{
    // 60000 nested objects around one value, 360001 bytes in all; both as a reply and as a frame
    // before connect, this must end as a bad response, not exhaust the parser.
    const QByteArray deep = QByteArray("{\"a\":").repeated(60000) + "1" + QByteArray(60000, '}');
    tv.on("get_artmode_status", [deep](const ArtExchange& exchange) { exchange.sendRaw(deep, false); });
    auto art = connection();
    EXPECT_EQ(frameError(art->artModeStatus()), FrameError::badResponse("JSON in frame"));

    tv.state.rawFramesBeforeConnect = { deep };
    auto other = connection();
    EXPECT_EQ(frameError(other->connect()), FrameError::badResponse("JSON in frame"));
    EXPECT_FALSE(other->isConnected());
}

TEST_F(ArtConnectionTest, FloodOfUnreadMessagesDropsTheChannel)
{
    auto art = connection();
    runTask(art->connect());
    const json noise = { { "event", "ms.channel.clientConnect" }, { "data", std::string(100, 'n') } };
    // One message more than the queue holds; the overflow must drop the channel, and a later wait
    // reports why instead of only that nothing is connected.
    const auto flood = korvel::WebSocketQueue::maxBufferedMessages + 1;
    for (std::size_t i = 0; i < flood; ++i)
        tv.sendToArtClients(noise);
    ASSERT_TRUE(runUntil([&] { return !art->isConnected(); }));
    EXPECT_EQ(frameError(art->waitFor("reply", 20s)), FrameError::badResponse("too many unread messages"));
}

TEST_F(ArtConnectionTest, UnexpectedEventIsQuotedWithoutItsToken)
{
    // An unknown event before connect fails the handshake with its name quoted, but the token
    // inside its data must not appear in the text.
    tv.state.framesBeforeConnect = { { { "event", "ms.surprise" }, { "data", { { "token", "55667788" } } } } };
    auto art = connection();
    const FrameError error = frameError(art->connect());
    EXPECT_EQ(error.kind(), FrameError::Kind::connectionFailed);
    EXPECT_TRUE(error.text().startsWith("unexpected event ms.surprise: ")) << error.text().toStdString();
    EXPECT_FALSE(error.text().contains("55667788"));
    EXPECT_FALSE(art->isConnected());
}

TEST_F(ArtConnectionTest, NameSurvivesAServerThatReadsPlusAsABlank)
{
    const QString name = QStringLiteral("~~~?\?\?> Korvel");
    const QByteArray base64 = name.toUtf8().toBase64();
    // Guards the test's own input: the chosen name's Base64 holds all three of '+', '/' and '=',
    // so the check below covers each of them.
    ASSERT_TRUE(base64.contains('+') && base64.contains('/') && base64.contains('='));
    auto art = connection({}, ArtConnection::securePort, name);
    runTask(art->connect());
    EXPECT_EQ(tv.seen.openings.back().name, name);
}

// After the TV's certificate changes, the connection refuses it during TLS: the fake records no
// second opening, so the token never left, and the stored pin stays as it was until the TV is
// forgotten.
TEST_F(ArtConnectionTest, ChangedCertificateIsRefusedBeforeTheTokenIsSent)
{
    auto first = connection();
    runTask(first->connect());
    first->close();
    const QByteArray pinned = *pins->pin(tv.host());

    tv.replaceCertificate();
    auto second = connection(first->token());
    const FrameError error = frameError(second->connect());
    EXPECT_EQ(error.kind(), FrameError::Kind::connectionFailed);
    EXPECT_TRUE(error.text().contains("different certificate")) << error.text().toStdString();
    EXPECT_EQ(tv.seen.openings.size(), 1u);
    EXPECT_EQ(pins->pin(tv.host()), pinned);

    // Removing the TV forgets its pin; the next connection trusts the new one.
    pins->forget(tv.host());
    auto third = connection(first->token());
    runTask(third->connect());
    EXPECT_EQ(pins->pin(tv.host()), tv.certificateFingerprint());
    EXPECT_NE(tv.certificateFingerprint(), pinned);
}

// A pins file whose entry for this host cannot be used must refuse the TV rather than replace the
// entry; the file is read back to show it was left byte for byte unchanged.
TEST_F(ArtConnectionTest, DamagedPinRefusesTheTvInsteadOfPinningItAfresh)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(KnownTvsFile::fileName);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tv.host().toUtf8() + " sha256:0123\n");
    file.close();
    ArtConnection art(tv.host(), ArtConnection::securePort, QStringLiteral("Tessiro Korvel"), QStringLiteral("kept"),
        LinkContext { std::make_shared<KnownTvsFile>(path), clock });
    const FrameError error = frameError(art.connect());
    EXPECT_TRUE(error.text().contains("is damaged")) << error.text().toStdString();
    EXPECT_TRUE(tv.seen.openings.empty()); // the token never left
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), tv.host().toUtf8() + " sha256:0123\n");
}

TEST_F(ArtConnectionTest, ReplyIsPickedOutOfOtherTraffic)
{
    // Every frame before the last must be passed over: another request's id, null ids, a number as
    // data and data that is not JSON text; only the final answer belongs to this request.
    tv.onNext("get_api_version", [](const ArtExchange& exchange) {
        exchange.sendFrame({ { "event", "ms.channel.clientConnect" } });
        exchange.answer({ { "request_id", "someone-else" }, { "version", "wrong" } });
        exchange.answer({ { "request_id", nullptr }, { "id", nullptr }, { "version", "no id" } });
        exchange.sendFrame({ { "event", "d2d_service_message" }, { "data", 7 } });
        exchange.sendFrame({ { "event", "d2d_service_message" }, { "data", "not json" } });
        // Matched by "id" when "request_id" is missing.
        exchange.answerAsObject({ { "request_id", nullptr }, { "version", "1.0" } });
    });
    auto art = connection();
    const json answer = runTask(art->request("get_api_version"));
    EXPECT_EQ(answer["version"], "1.0");
}

// Error answers end the request whether the code comes as text or number and the request data as
// JSON text or an object; a missing or unreadable code or request data gives unknown_request with
// no code. The channel stays open after each.
TEST_F(ArtConnectionTest, ErrorAnswersFailTheRequest)
{
    struct Row
    {
        const char* name;
        json answer;
        FrameError error;
    };
    const std::vector<Row> rows = {
        { "code as text",
            { { "event", "error" }, { "error_code", "-1" }, { "request_data", R"({"request":"get_content_list"})" } },
            FrameError::tvError("get_content_list", -1) },
        { "code as number, request data as object",
            { { "event", "error" }, { "error_code", -7 }, { "request_data", { { "request", "x" } } } },
            FrameError::tvError("x", -7) },
        { "no code, no request data", { { "event", "error" } }, FrameError::tvError("unknown_request", std::nullopt) },
        { "unreadable code and data", { { "event", "error" }, { "error_code", "E12" }, { "request_data", "{oops" } },
            FrameError::tvError("unknown_request", std::nullopt) },
    };
    auto art = connection();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row registers a one-shot handler that this row's request uses up.
        tv.onNext("get_content_list", [answer = row.answer](const ArtExchange& exchange) { exchange.answer(answer); });
        // An error ends the wait even while another event is awaited.
        EXPECT_EQ(
            frameError(art->request("get_content_list", json::object(), QStringLiteral("image_added"))), row.error);
        EXPECT_TRUE(art->isConnected());
    }
}

// The handler never answers; once the 20 s reply deadline passes, the request fails with a reply
// timeout and the channel is closed.
TEST_F(ArtConnectionTest, ReplyDeadlineClosesTheChannel)
{
    tv.on("get_artmode_status", [](const ArtExchange&) {});
    auto art = connection();
    runTask(art->connect());
    auto outcome = watch(art->request("get_artmode_status"));
    expire(20s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    const std::optional<FrameError> error = outcome->errorAs<FrameError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, FrameError::timeout("reply"));
    EXPECT_EQ(error->description(), "timed out waiting for reply");
    EXPECT_FALSE(art->isConnected());
}

TEST_F(ArtConnectionTest, EachWaitGetsAtLeastOneSecond)
{
    std::optional<ArtExchange> held;
    tv.on("get_artmode_status", [&](const ArtExchange& exchange) { held = exchange; });
    auto art = connection();
    runTask(art->connect());
    auto outcome = watch(art->awaitReply(QStringLiteral("none"), QStringLiteral("image_added"), 2s));
    ASSERT_TRUE(runUntil([&] { return clock->hasPending(2s); }));
    // 1.7 s of the 2 s wait have passed, so 0.3 s would be left when the noise arrives; the wait
    // after it must be 1 s, which expire(1s) checks.
    clock->advance(1700ms);
    // Noise with 0.3 s left: the next wait still gets a whole second.
    tv.sendToArtClients({ { "event", "ms.channel.clientConnect" } });
    expire(1s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::timeout("image_added"));
}

// The held exchange is answered after the request already timed out; the late answer must not be
// taken for the next request, which opens a second channel and gets its own reply.
TEST_F(ArtConnectionTest, LateReplyAfterATimeoutDoesNoHarm)
{
    std::optional<ArtExchange> held;
    tv.onNext("get_artmode_status", [&](const ArtExchange& exchange) { held = exchange; });
    auto art = connection();
    auto outcome = watch(art->artModeStatus());
    ASSERT_TRUE(runUntil([&] { return held.has_value(); }));
    expire(20s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    held->answer({ { "value", "on" } });
    drainEvents(20);
    // The next request opens a fresh channel and gets its own answer.
    EXPECT_TRUE(runTask(art->artModeStatus()));
    EXPECT_EQ(tv.seen.openings.size(), 2u);
}

// Closing while a read is pending ends it as interrupted with the text "Operation canceled"; a
// second close is called too and must be accepted.
TEST_F(ArtConnectionTest, CloseUnderAPendingReadEndsItAsCancelled)
{
    tv.on("get_artmode_status", [](const ArtExchange&) {});
    auto art = connection();
    auto outcome = watch(art->artModeStatus());
    ASSERT_TRUE(runUntil([&] { return !tv.seen.requests.empty(); }));
    art->close();
    EXPECT_FALSE(art->isConnected());
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    const std::optional<FrameError> error = outcome->errorAs<FrameError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, FrameError::interrupted("Operation canceled"));
    art->close();
}

// The TV breaks the channel without a closing handshake while a request waits; the wait fails as a
// failed connection.
TEST_F(ArtConnectionTest, DroppedConnectionFailsTheWait)
{
    tv.on("get_artmode_status", [](const ArtExchange& exchange) { exchange.drop(); });
    auto art = connection();
    const FrameError error = frameError(art->artModeStatus());
    EXPECT_EQ(error.kind(), FrameError::Kind::connectionFailed);
    EXPECT_FALSE(art->isConnected());
}

// After the fake drops the channel, the next request reopens it presenting the saved token, so no
// second token is issued; art mode is switched off first so a false answer proves the reply came
// over the new channel.
TEST_F(ArtConnectionTest, ChannelDroppedBetweenRequestsIsReopenedWithTheSavedToken)
{
    auto art = connection();
    EXPECT_TRUE(runTask(art->artModeStatus()));
    const std::optional<QString> issued = art->token();
    ASSERT_TRUE(issued);

    tv.dropConnections();
    ASSERT_TRUE(runUntil([&] { return !art->isConnected(); }));

    tv.state.artMode = false;
    EXPECT_FALSE(runTask(art->artModeStatus()));
    EXPECT_TRUE(art->isConnected());
    ASSERT_EQ(tv.seen.openings.size(), 2u);
    EXPECT_EQ(tv.seen.openings[1].token, issued);
    EXPECT_EQ(tv.seen.issuedTokens.size(), 1);
    EXPECT_EQ(art->token(), issued);
}

// Sending on a channel the TV already dropped fails, and the connection then discards the channel,
// so a wait reports notConnected and the next request opens a fresh channel.
TEST_F(ArtConnectionTest, FailedSendDropsTheChannel)
{
    auto art = connection();
    runTask(art->connect());
    tv.dropConnections();
    ASSERT_TRUE(runUntil([&] { return !art->isConnected(); }));

    const FrameError error = frameError(art->sendText({ { "a", 1 } }));
    EXPECT_EQ(error.kind(), FrameError::Kind::connectionFailed);
    // Dropped, not left dead: nothing is left to read from.
    EXPECT_EQ(frameError(art->waitFor("x", 1s)), FrameError::notConnected());
    EXPECT_TRUE(runTask(art->artModeStatus()));
    EXPECT_EQ(tv.seen.openings.size(), 2u);
}

TEST_F(ArtConnectionTest, TextTheJsonWriterRefusesFailsAsAFrameError)
{
    // The bytes 0xff 0xfe are not valid UTF-8, so the JSON writer refuses them; both sends must
    // fail as a connection failure mentioning UTF-8, and no request reaches the fake.
    const json notUtf8 = { { "title", std::string("\xff\xfe") } };
    auto art = connection();
    runTask(art->connect());
    const struct
    {
        const char* name;
        std::function<QCoro::Task<>()> send;
    } rows[] = {
        { "message", [&] { return art->sendText(notUtf8); } },
        { "request fields", [&]() -> QCoro::Task<> { co_await art->request("get_artmode_status", notUtf8); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FrameError error = frameError(row.send());
        EXPECT_EQ(error.kind(), FrameError::Kind::connectionFailed);
        EXPECT_TRUE(error.text().contains("UTF-8")) << error.text().toStdString();
    }
    EXPECT_TRUE(requestsNamed("get_artmode_status").empty());
    // The channel still works afterwards.
    EXPECT_TRUE(runTask(art->artModeStatus()));
}

// Destroying the connection while a request waits must end the watched task with a FrameError; a
// message the fake sends afterwards must reach no one, and drainEvents runs the events it queues.
TEST_F(ArtConnectionTest, DestroyingTheConnectionEndsItsWaitingTask)
{
    tv.on("get_artmode_status", [](const ArtExchange&) {});
    auto art = connection();
    auto outcome = watch(art->artModeStatus());
    ASSERT_TRUE(runUntil([&] { return !tv.seen.requests.empty(); }));
    art.reset();
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->errorAs<FrameError>().has_value());
    // The TV answering afterwards reaches nobody.
    tv.sendToArtClients({ { "event", "d2d_service_message" }, { "data", "{}" } });
    drainEvents(20);
}

// Before connect, sending and waiting fail with notConnected; none of them opens a channel by
// itself.
TEST_F(ArtConnectionTest, SendingNeedsAnOpenChannel)
{
    auto art = connection();
    EXPECT_EQ(frameError(art->sendText({ { "a", 1 } })), FrameError::notConnected());
    EXPECT_EQ(frameError(art->sendBinary("x")), FrameError::notConnected());
    EXPECT_EQ(frameError(art->waitFor("x", 1s)), FrameError::notConnected());
    EXPECT_FALSE(art->isConnected());
}

// A host with a path in it cannot form the channel URL, so connect fails with "bad URL" before
// anything is opened.
TEST_F(ArtConnectionTest, InvalidHostOpensNothing)
{
    ArtConnection art("tv/../x", 8002, "Tessiro Korvel", std::nullopt, LinkContext { pins, clock });
    EXPECT_EQ(frameError(art.connect()), FrameError::connectionFailed("bad URL"));
    EXPECT_FALSE(art.isConnected());
}

// The fake refuses "api_version" with an error answer, so the connection asks "get_api_version"
// next; the second call uses the cached version, leaving exactly two requests.
TEST_F(ArtConnectionTest, ApiVersionFallsBackOnlyAfterAnErrorAnswerAndIsAskedOnce)
{
    tv.state.onlyOldVersionRequest = true;
    tv.state.apiVersion = "2.03";
    auto art = connection();
    EXPECT_EQ(runTask(art->apiVersion()), "2.03");
    EXPECT_EQ(runTask(art->apiVersion()), "2.03");
    EXPECT_EQ(art->cachedApiVersion(), QStringLiteral("2.03"));
    QStringList names;
    for (const auto& request : tv.seen.requests)
        names << QString::fromStdString(request["request"].get<std::string>());
    EXPECT_EQ(names, QStringList({ "api_version", "get_api_version" }));

    // A time-out is not a reason to ask the other way.
    auto other = connection();
    tv.onNext("api_version", [](const ArtExchange&) {});
    auto outcome = watch(other->apiVersion());
    // The third request is the new connection's "api_version", which the one-shot handler leaves
    // unanswered.
    ASSERT_TRUE(runUntil([&] { return tv.seen.requests.size() == 3; }));
    expire(20s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_TRUE(outcome->errorAs<FrameError>().has_value());
    EXPECT_EQ(tv.seen.requests.size(), 3u);

    tv.onNext("api_version", [](const ArtExchange& exchange) { exchange.answer({ { "nothing", 1 } }); });
    // An answer without a version field is a bad response, not a reason to fall back.
    EXPECT_EQ(frameError(connection()->apiVersion()), FrameError::badResponse("no version"));
}

TEST_F(ArtConnectionTest, AnswerInABinaryMessageCarriesItsPayload)
{
    // The length is given because the literal holds a NUL byte, which would otherwise end the
    // array at one byte.
    const QByteArray payload("\x7b\x00\xff picture", 11);
    tv.onNext("get_thumbnail_list", [&](const ArtExchange& exchange) {
        exchange.answerBinary({ { "x", 1 } }, payload);
    });
    auto art = connection();
    const json answer = runTask(art->request("get_thumbnail_list"));
    ASSERT_TRUE(answer["binary"].is_binary());
    const auto& bytes = answer["binary"].get_binary();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), payload);
}

// The "request" field passed in is overwritten by the request name; "id" and "request_id" carry
// the same lower-case id of 36 characters, the length of a UUID written with hyphens.
TEST_F(ArtConnectionTest, RequestEnvelopeCarriesTheFieldsAsText)
{
    auto art = connection();
    runTask(art->request("get_artmode_status", { { "extra", 1 }, { "request", "overwritten" } }));
    ASSERT_EQ(tv.seen.requests.size(), 1u);
    const json& fields = tv.seen.requests[0];
    EXPECT_EQ(fields["request"], "get_artmode_status");
    EXPECT_EQ(fields["extra"], 1);
    const std::string id = fields["id"];
    EXPECT_EQ(fields["request_id"], id);
    EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toLower());
    EXPECT_EQ(id.size(), 36u);
}

} // namespace
