/*
 * Checks WebSocketQueue, which opens a client WebSocket and hands incoming messages out through
 * next() in arrival order. Each fixture test starts a local QWebSocketServer and opens a queue
 * against it. It then waits until the server side, peer(), is accepted and the queue reports open.
 * The tests cover pending reads, closing from either end, cancellation, a timeout driven by a
 * ManualClock, and an owner that closes the queue from its destructor. Each time they check which
 * error the waiting read ends with and that the queue is released.
 */
#include "platform/WebSocketQueue.h"
#include "platform/Async.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <QWebSocketServer>
#include <gtest/gtest.h>

using namespace korvel;
using namespace korvel::testing;
using namespace std::chrono_literals;

namespace {

class WebSocketQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        // Takes every socket accepted so far each time the signal fires.
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            while (auto* socket = server.nextPendingConnection())
                peers.push_back(socket);
        });
        queue = WebSocketQueue::create();
        queue->open(server.serverUrl());
        // Opening is asynchronous; tests start only after both ends see the connection.
        ASSERT_TRUE(runUntil([&] { return !peers.empty() && queue->isOpen(); }));
    }

    QWebSocket& peer() { return *peers.front(); }

    QWebSocketServer server { QStringLiteral("test"), QWebSocketServer::NonSecureMode };
    std::vector<QWebSocket*> peers;
    std::shared_ptr<WebSocketQueue> queue;
    // withTimeout reads this clock, so advance() fires a timeout without real waiting.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(WebSocketQueueTest, HandsOutMessagesInArrivalOrder)
{
    peer().sendTextMessage(QStringLiteral("{\"event\":\"one\"}"));
    peer().sendBinaryMessage(QByteArray("\x00\x01two", 5));
    // Waiting until the peer has written everything means both frames are on their way before
    // reading; they come out as sent, told apart by binary.
    ASSERT_TRUE(runUntil([&] { return peer().bytesToWrite() == 0; }));
    auto first = runTask(queue->next());
    EXPECT_FALSE(first.binary);
    EXPECT_EQ(first.data, "{\"event\":\"one\"}");
    auto second = runTask(queue->next());
    EXPECT_TRUE(second.binary);
    EXPECT_EQ(second.data, QByteArray("\x00\x01two", 5));

    // A read that waits gets the message sent after it started.
    auto pending = watch(queue->next());
    // With nothing sent, the read must still be pending after events run.
    drainEvents();
    EXPECT_FALSE(pending->done);
    peer().sendTextMessage(QStringLiteral("three"));
    ASSERT_TRUE(runUntil([&] { return pending->done; }));
    EXPECT_EQ(pending->value->data, "three");
}

TEST_F(WebSocketQueueTest, PeerClosingUnderAPendingReadFailsItAfterEarlierMessages)
{
    peer().sendTextMessage(QStringLiteral("last words"));
    // The close follows one message; that message is still handed out first, and only the next
    // read fails.
    peer().close();
    auto message = runTask(queue->next());
    EXPECT_EQ(message.data, "last words");
    try {
        runTask(queue->next());
        FAIL() << "no failure";
    } catch (const SocketError& error) {
        // A close by the peer is not reported as cancelled; that reason is kept for closes from
        // our side.
        EXPECT_NE(error.reason(), SocketError::Reason::cancelled);
    }
}

TEST_F(WebSocketQueueTest, EndsWhenThePeerClosesAnIdleSocketButNotWhileOpening)
{
    auto opening = WebSocketQueue::create();
    opening->open(server.serverUrl());
    // A queue still connecting counts as neither open nor ended.
    EXPECT_FALSE(opening->hasEnded());
    EXPECT_FALSE(opening->isOpen());

    EXPECT_FALSE(queue->hasEnded());
    peer().close();
    // A close by the peer ends an idle queue without any read waiting.
    EXPECT_TRUE(runUntil([&] { return queue->hasEnded(); }));
    EXPECT_FALSE(queue->isOpen());
}

TEST_F(WebSocketQueueTest, ClosingFromOurSideFailsThePendingReadAsCancelled)
{
    auto pending = watch(queue->next());
    drainEvents();
    queue->close();
    ASSERT_TRUE(runUntil([&] { return pending->done; }));
    const std::optional<SocketError> error = pending->errorAs<SocketError>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->reason(), SocketError::Reason::cancelled);
    EXPECT_TRUE(error->text().toLower().contains("cancel"));
    EXPECT_FALSE(queue->isOpen());
    // After close, sending throws SocketError instead of doing nothing.
    EXPECT_THROW(queue->sendText(QStringLiteral("x")), SocketError);
}

TEST_F(WebSocketQueueTest, CancelledReadLeavesTheNextMessageForTheNextRead)
{
    CancelToken cancel;
    auto pending = watch(queue->next(cancel));
    drainEvents();
    cancel.cancel();
    ASSERT_TRUE(runUntil([&] { return pending->done; }));
    // A cancelled read fails with Cancelled, not SocketError, and the message sent afterwards goes
    // to the next read.
    EXPECT_TRUE(pending->errorAs<Cancelled>().has_value());
    peer().sendTextMessage(QStringLiteral("kept"));
    EXPECT_EQ(runTask(queue->next()).data, "kept");
}

TEST_F(WebSocketQueueTest, TimedOutReadClosesTheSocketAndALateMessageIsHarmless)
{
    CancelToken stop;
    // The registration closes the queue when stop is cancelled, which is how the timed-out read
    // closes the socket.
    auto registration = stop.onCancel([q = queue] { q->close(); });
    auto pending = watch(withTimeout(clock, 20s, QStringLiteral("reply"), queue->next(), stop));
    drainEvents();
    // Advancing the manual clock by exactly the 20-second limit makes the read fail with TimedOut.
    clock->advance(20s);
    ASSERT_TRUE(runUntil([&] { return pending->done; }));
    EXPECT_TRUE(pending->errorAs<TimedOut>().has_value());
    // The server's answer comes too late; nothing is left waiting for it.
    peer().sendTextMessage(QStringLiteral("late"));
    drainEvents(20);
    // The queue is closed, so the late message is not kept and the next read throws.
    EXPECT_THROW(runTask(queue->next()), SocketError);
}

// An owner that closes its queue when it goes away, as the TV channels do.
struct Owner
{
    std::shared_ptr<WebSocketQueue> queue;
    ~Owner() { queue->close(); }
};

TEST_F(WebSocketQueueTest, OwnerDestroyedWhileItsTaskWaitsEndsTheTask)
{
    std::weak_ptr<WebSocketQueue> weak = queue;
    // std::exchange moves the fixture's queue into the owner and leaves the fixture holding none,
    // so weak can expire later.
    auto owner = std::make_unique<Owner>(Owner { std::exchange(queue, nullptr) });
    auto pending = watch(owner->queue->next());
    drainEvents();
    // Destroying the owner closes the queue under the waiting read, which then fails with
    // SocketError.
    owner.reset();
    ASSERT_TRUE(runUntil([&] { return pending->done; }));
    EXPECT_TRUE(pending->errorAs<SocketError>().has_value());
    // Once the task is over nothing keeps the queue.
    ASSERT_TRUE(runUntil([&] { return weak.expired(); }));
    peer().sendTextMessage(QStringLiteral("to nobody"));
    // A message to the closed and released queue must cause nothing.
    drainEvents(20);
}

TEST(WebSocketQueueOpenTest, RefusedConnectionFailsTheFirstRead)
{
    // Take a free port, then stop listening on it.
    QWebSocketServer server(QStringLiteral("gone"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QUrl url = server.serverUrl();
    // Closing the server frees the port, so the connection is refused and the first read reports a
    // network error.
    server.close();
    auto queue = WebSocketQueue::create();
    queue->open(url);
    try {
        runTask(queue->next());
        FAIL() << "no failure";
    } catch (const SocketError& error) {
        EXPECT_EQ(error.reason(), SocketError::Reason::network);
        EXPECT_FALSE(error.text().isEmpty());
    }
}

} // namespace
