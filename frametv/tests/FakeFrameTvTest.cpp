/*
 * Exercises the fake Frame TV directly: its remote-control channel as a bare WebSocket client sees
 * it, several fakes running at once, and its old-TLS-only mode. openRemote opens a channel and
 * returns the messages that arrive first. The tests then compare what the fake recorded in seen
 * and state against what the client sent. A second fake shares the fixture's pin store and clock
 * through an ArtConnection built by hand.
 */
#include "frametv/testing/FakeTvFixture.h"

#include "frametv/TvAddress.h"

#include <QSslSocket>
#include <QWebSocket>

using namespace vantrel;
using namespace vantrel::testing;
using json = nlohmann::json;

namespace {

// The fake's remote-control channel, seen from a bare WebSocket client.
class FakeFrameTvTest : public FakeTvFixture
{
protected:
    // Opens the remote channel on port 8002, with a token or without one, ignoring the fake's
    // certificate errors. It spins the event loop until at least one text message has arrived and
    // returns everything received by then.
    std::vector<json> openRemote(QWebSocket& socket, std::optional<QString> token)
    {
        std::vector<json> received;
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
            [&received](const QString& text) { received.push_back(json::parse(text.toStdString())); });
        QObject::connect(
            &socket, &QWebSocket::sslErrors, &socket, [&socket](const QList<QSslError>&) { socket.ignoreSslErrors(); });
        socket.open(channelUrl(tv.host(), 8002, "/api/v2/channels/samsung.remote.control", "Tessiro Korvel", token));
        EXPECT_TRUE(runUntil([&] { return !received.empty(); }));
        // The message handler captures the local vector by reference, so it must be dropped before
        // the vector goes out of scope; later messages on this socket are then not collected.
        socket.disconnect(&socket);
        return received;
    }
};

TEST_F(FakeFrameTvTest, RemoteChannelPairsAndTakesKeys)
{
    QWebSocket first;
    const auto greeting = openRemote(first, std::nullopt);
    ASSERT_EQ(greeting.size(), 1u);
    EXPECT_EQ(greeting[0]["event"], "ms.channel.connect");
    // A first connect without a token gets a fresh token in the greeting, and it must match the
    // last token the fake issued.
    const std::string token = greeting[0]["data"]["token"];
    EXPECT_EQ(QString::fromStdString(token), tv.seen.issuedTokens.back());

    const json click = { { "method", "ms.remote.control" },
        { "params",
            { { "Cmd", "Click" }, { "DataOfCmd", "KEY_POWER" }, { "Option", "false" },
                { "TypeOfRemote", "SendRemoteKey" } } } };
    first.sendTextMessage(QString::fromStdString(click.dump()));
    ASSERT_TRUE(runUntil([&] { return tv.seen.remoteMessages.size() == 1; }));
    EXPECT_EQ(tv.seen.remoteMessages[0], click);
    // The fake reacts to a KEY_POWER click by reporting standby in its device description.
    EXPECT_EQ(tv.state.device["PowerState"], "standby");

    // A known token connects without a new one.
    QWebSocket second;
    const auto again = openRemote(second, QString::fromStdString(token));
    // Presenting the issued token yields a greeting without a token field, and the fake issues no
    // second token.
    EXPECT_FALSE(again[0]["data"].contains("token"));
    EXPECT_EQ(tv.seen.issuedTokens.size(), 1);
}

TEST_F(FakeFrameTvTest, SeveralTvsRunSideBySide)
{
    FakeFrameTv other;
    ASSERT_TRUE(other.start()) << other.errorString().toStdString();
    // The second fake takes its own host but the same fixed ports, 8002 and 8001, and its own
    // certificate.
    EXPECT_NE(other.host(), tv.host());
    EXPECT_EQ(other.securePort(), 8002);
    EXPECT_EQ(other.plainPort(), 8001);
    EXPECT_NE(other.certificateFingerprint(), tv.certificateFingerprint());
    auto first = connection();
    ArtConnection second(other.host(), 8002, "Tessiro Korvel", std::nullopt, LinkContext { pins, clock });
    runTask(first->connect());
    runTask(second.connect());
    EXPECT_EQ(tv.seen.openings.size(), 1u);
    EXPECT_EQ(other.seen.openings.size(), 1u);
    // Connecting to the second fake pins its fingerprint under its own host in the shared pin
    // store, apart from the first fake's pin.
    EXPECT_EQ(pins->pin(other.host()), other.certificateFingerprint());
}

TEST_F(FakeFrameTvTest, OlderTlsWorksOnTvConnectionsOnly)
{
    // The fake accepts only old TLS, and sideSocketSecured puts TLS on the side socket too, so
    // fetching a thumbnail passes through both secured paths of the connection.
    tv.setOldTlsOnly(true);
    tv.state.sideSocketSecured = true;
    const QString id = tv.addPicture(picture({}, "old"));
    auto art = connection();
    EXPECT_EQ(runTask(art->thumbnails({ id })).at(id), "old");

    // Anything else keeps the system's defaults, which refuse TLS 1.0.
    EXPECT_TRUE(QSslConfiguration::defaultConfiguration().backendConfiguration().isEmpty());
    // A bare WebSocket on the default TLS configuration must fail against the same fake, even with
    // certificate errors ignored; the test waits for the error signal.
    QWebSocket plain;
    bool failed = false;
    QObject::connect(
        &plain, &QWebSocket::sslErrors, &plain, [&plain](const QList<QSslError>&) { plain.ignoreSslErrors(); });
    QObject::connect(&plain, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &plain,
        [&failed](QAbstractSocket::SocketError) { failed = true; });
    plain.open(channelUrl(tv.host(), 8002, "/api/v2/channels/com.samsung.art-app", "x", std::nullopt));
    ASSERT_TRUE(runUntil([&] { return failed; }));
}

} // namespace
