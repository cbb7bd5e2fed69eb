/*
 * Checks SocketStream against a QTcpServer on the loopback address. SetUp connects a fresh stream
 * and takes the server side as peer. Each test writes on one end and reads on the other while
 * runUntil and drainEvents turn the event loop. Reads that wait, a peer that hangs up, an abort
 * from our side and a large write are each traced to their result.
 */
#include "platform/SocketStream.h"
#include "platform/testing/RunTask.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;

namespace {

class SocketStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        stream = SocketStream::create();
        auto connected = watch(stream->connectTo(QStringLiteral("127.0.0.1"), server.serverPort(), false));
        // Both the connect task and the server's accept must finish before the peer can be taken.
        ASSERT_TRUE(runUntil([&] { return connected->done && server.hasPendingConnections(); }));
        ASSERT_FALSE(connected->error);
        peer = server.nextPendingConnection();
    }

    QTcpServer server;
    QTcpSocket* peer = nullptr;
    std::shared_ptr<SocketStream> stream;
};

TEST_F(SocketStreamTest, ReadExactlyGathersPiecesAndLeavesTheRest)
{
    auto pending = watch(stream->readExactly(6));
    peer->write("abc");
    peer->flush();
    // After three of six bytes the read must still be waiting.
    drainEvents();
    EXPECT_FALSE(pending->done);
    // Five more bytes complete the read with six and leave "gh" for the next read.
    peer->write("defgh");
    ASSERT_TRUE(runUntil([&] { return pending->done; }));
    EXPECT_EQ(*pending->value, "abcdef");
    EXPECT_EQ(runTask(stream->readExactly(2)), "gh");
    // A zero-length read completes at once with empty data.
    EXPECT_EQ(runTask(stream->readExactly(0)), "");
}

TEST_F(SocketStreamTest, PeerClosingMidwayFailsTheRead)
{
    auto pending = watch(stream->readExactly(10));
    peer->write("abc");
    // The peer hangs up after 3 of the 10 bytes, so the read fails as closedByPeer instead of
    // returning a partial result.
    peer->disconnectFromHost();
    ASSERT_TRUE(runUntil([&] { return pending->done; }));
    const std::optional<SocketError> error = pending->errorAs<SocketError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->reason(), SocketError::Reason::closedByPeer);
}

TEST_F(SocketStreamTest, AbortEndsAPendingReadAsCancelled)
{
    std::weak_ptr<SocketStream> weak = stream;
    auto pending = watch(stream->readSome(100));
    drainEvents();
    // Dropping our last reference after abort checks that the pending read ends as cancelled and
    // that nothing keeps the stream alive afterwards.
    stream->abort();
    stream.reset();
    ASSERT_TRUE(runUntil([&] { return pending->done; }));
    const std::optional<SocketError> error = pending->errorAs<SocketError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->reason(), SocketError::Reason::cancelled);
    ASSERT_TRUE(runUntil([&] { return weak.expired(); }));
}

TEST_F(SocketStreamTest, WriteAllDeliversEveryByte)
{
    QByteArray big(3 * 1024 * 1024, 'x');
    // Three MiB takes many socket writes; the different last byte catches a lost or misplaced
    // tail.
    big[big.size() - 1] = 'y';
    QByteArray received;
    QObject::connect(peer, &QTcpSocket::readyRead, peer, [&] { received += peer->readAll(); });
    runTask(stream->writeAll(big));
    auto closing = watch(stream->closeGracefully());
    ASSERT_TRUE(runUntil([&] { return received.size() == big.size(); }));
    peer->disconnectFromHost();
    ASSERT_TRUE(runUntil([&] { return closing->done; }));
    EXPECT_FALSE(closing->error);
    EXPECT_EQ(received, big);
}

} // namespace
