/*
 * Checks receiving and sending files over a TV's side socket. A loopback QTcpServer plays the TV,
 * writing a scripted stream of 4-byte big-endian header lengths, JSON headers and file bytes. A
 * shared manual clock drives the time limits. Receive tests cover field defaults, stopping at the
 * announced total, caps on sizes and counts, refusals, timeouts and closing. Send tests cover
 * whole delivery and connection failure. A separate fixture runs the openssl s_server tool as a
 * TLS 1.3 peer to check that a large upload arrives complete.
 */
#include "frametv/D2DSocket.h"
#include "frametv/FrameError.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"
#include "platform/testing/SelfSignedCertificate.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace vantrel;
using namespace korvel::testing;
using namespace std::chrono_literals;
using json = nlohmann::json;

namespace {

QByteArray file(const json& header, const QByteArray& contents)
{
    // The header is written as compact JSON.
    const QByteArray text = QByteArray::fromStdString(header.dump());
    QByteArray length(4, Qt::Uninitialized);
    // The prefix counts only the header text. The file bytes follow with no framing, so their
    // length must come from the header's fileLength.
    qToBigEndian(quint32(text.size()), length.data());
    return length + text + contents;
}

QByteArray rawLength(quint32 value)
{
    // A bare length prefix, used to announce sizes or shapes that no real header has.
    QByteArray length(4, Qt::Uninitialized);
    qToBigEndian(value, length.data());
    return length;
}

// A side socket that writes what the test gives it, then keeps the line open
// or closes it; it records what it received.
class D2DSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port; receive() and the send tests read it back
        // through serverPort().
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            // The loop takes every queued connection. peer keeps the latest one, and the QPointer
            // clears itself if that socket is deleted.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                peer = socket;
                ++connections;
                QObject::connect(
                    socket, &QTcpSocket::readyRead, socket, [this, socket] { received += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { peerGone = true; });
                // toSend is read when a connection arrives, so each test sets it before starting
                // the call.
                socket->write(toSend);
                // disconnectFromHost first waits for pending writes to go out, so the scripted
                // bytes still arrive before the close.
                if (closeAfterSending)
                    socket->disconnectFromHost();
            }
        });
    }

    QCoro::Task<std::vector<D2DSocket::ReceivedFile>> receive(bool tls = false)
    {
        // The 30 s limit only runs out when a test advances the fixture's manual clock.
        return D2DSocket::receiveFiles(QStringLiteral("127.0.0.1"), server.serverPort(), tls, 30s, clock);
    }

    FrameError failure(QCoro::Task<std::vector<D2DSocket::ReceivedFile>> task)
    {
        return runTaskExpectingError<FrameError>(std::move(task));
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray toSend;
    bool closeAfterSending = false;
    QByteArray received;
    bool peerGone = false;
    int connections = 0;
    // Time moves only through advance(). history() records the timers started, which the timeout
    // tests count.
    std::shared_ptr<korvel::ManualClock> clock = std::make_shared<korvel::ManualClock>();
};

TEST_F(D2DSocketTest, ReadsUntilTheTotalWithoutWaitingForMore)
{
    // Numbers given as strings are accepted too. A missing fileID becomes "file", a missing
    // fileType becomes "jpg", and unknown fields such as "extra" are ignored.
    toSend = file({ { "fileID", "A7" }, { "fileType", "png" }, { "fileLength", "4" }, { "num", 0 }, { "total", 3 } },
                 "abcd")
        + file({ { "fileLength", 0 }, { "num", "1" }, { "total", 3 } }, "")
        + file({ { "fileID", "C" }, { "fileLength", 2 }, { "num", 2 }, { "total", 3 }, { "extra", true } }, "xy");
    const auto files = runTask(receive());
    const std::vector<D2DSocket::ReceivedFile> expected = {
        { "A7.png", "abcd", 0, 3 },
        { "file.jpg", "", 1, 3 },
        { "C.jpg", "xy", 2, 3 },
    };
    // The server never closes here, so returning at all shows that reading stops once the total of
    // 3 is reached.
    EXPECT_EQ(files, expected);
    // The call closed its end.
    ASSERT_TRUE(runUntil([&] { return peerGone; }));
}

TEST_F(D2DSocketTest, NumbersAndTotalsDefaultToWhatCameBefore)
{
    // Without "num" files count in arrival order; without "total" the total so far holds.
    toSend = file({ { "fileLength", 1 }, { "total", 2 } }, "a") + file({ { "fileLength", 1 } }, "b")
        + file({ { "fileLength", 1 } }, "never read");
    const auto files = runTask(receive());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].index, 1);
    EXPECT_EQ(files[1].total, 2);

    // A lone header without "total" ends the transfer after its file.
    toSend = file({ { "fileLength", 1 } }, "a") + file({ { "fileLength", 1 } }, "b");
    EXPECT_EQ(runTask(receive()).size(), 1u);
}

TEST_F(D2DSocketTest, ClosingAfterTheLastFileChangesNothing)
{
    // The close comes right after the final file has been sent.
    toSend = file({ { "fileLength", 3 }, { "total", 1 } }, "end");
    closeAfterSending = true;
    EXPECT_EQ(runTask(receive()).front().data, "end");
}

TEST_F(D2DSocketTest, RefusesWhatATvShouldNotSend)
{
    struct Row
    {
        const char* name;
        QByteArray bytes;
        FrameError error;
    };
    const std::vector<Row> rows = {
        { "no fileLength", file({ { "fileID", "x" } }, ""), FrameError::badResponse("d2d header") },
        { "header not an object", rawLength(3) + "[1]", FrameError::badResponse("d2d header") },
        { "fileLength not whole", file({ { "fileLength", "12.5" } }, ""), FrameError::badResponse("d2d header") },
        { "file larger than 64 MiB", file({ { "fileLength", D2DSocket::maxFileLength + 1 } }, ""),
            FrameError::badResponse("d2d file length") },
        { "negative file length", file({ { "fileLength", -1 } }, ""), FrameError::badResponse("d2d file length") },
        { "header larger than 1 MiB", rawLength(0x7fffffff), FrameError::badResponse("d2d header") },
        { "too many files", file({ { "fileLength", 1 }, { "total", 1000000 } }, "a"),
            FrameError::badResponse("d2d total") },
        { "closed in the middle of a file", file({ { "fileLength", 10 } }, "abc"),
            FrameError::connectionFailed("d2d socket closed") },
    };
    // Every row is followed by a close, so a stream that stops early ends the read instead of
    // waiting on the clock.
    closeAfterSending = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        toSend = row.bytes;
        EXPECT_EQ(failure(receive()), row.error);
    }
}

TEST_F(D2DSocketTest, HeadersThatAreNoJsonAreBadResponses)
{
    // 50000 nested arrays test deep nesting. The empty header and the cut-off object test
    // truncated input. All three must come back as a bad header.
    const QByteArray deep = QByteArray(50000, '[') + QByteArray(50000, ']');
    for (const QByteArray& header : { QByteArray(), QByteArray("{\"fileLength\":"), deep }) {
        SCOPED_TRACE(header.left(20).toStdString());
        toSend = rawLength(quint32(header.size())) + header;
        EXPECT_EQ(failure(receive()), FrameError::badResponse("d2d header"));
    }
}

TEST_F(D2DSocketTest, CapsHoldHoweverTheTvCountsItsFiles)
{
    // A TV that keeps sending the first of two files, and one with half a megabyte of name.
    QByteArray endless;
    // maxFiles + 1 headers all repeat num 0, so the total of 2 is never reached; the cap on the
    // number of files received must end the read.
    for (int i = 0; i <= D2DSocket::maxFiles; ++i)
        endless += file({ { "fileLength", 0 }, { "num", 0 }, { "total", 2 } }, "");
    toSend = endless;
    EXPECT_EQ(failure(receive()), FrameError::badResponse("d2d total"));
    // A 512 KiB name stays under the 1 MiB header cap but is refused by the separate limit on file
    // names.
    toSend = file({ { "fileLength", 0 }, { "fileID", std::string(512 * 1024, 'n') }, { "total", 2 } }, "");
    EXPECT_EQ(failure(receive()), FrameError::badResponse("d2d file name"));
}

TEST_F(D2DSocketTest, PortOutOfRangeConnectsNowhere)
{
    // 70000 lies above the 16-bit port range and −1 below it. Both are refused before any
    // connection is tried.
    EXPECT_EQ(failure(D2DSocket::receiveFiles("127.0.0.1", 70000, false, 30s, clock)), FrameError::badResponse("port"));
    EXPECT_EQ(runTaskExpectingError<FrameError>(D2DSocket::send("x", "127.0.0.1", -1, false, 30s, clock)),
        FrameError::badResponse("port"));
    // Pending events are processed so that any stray connection would have reached the server
    // before the count is checked.
    drainEvents();
    EXPECT_EQ(connections, 0);
}

TEST_F(D2DSocketTest, SilentTvRunsOutOfTimeAndTheConnectionIsClosed)
{
    auto outcome = watch(receive());
    // Connected: the second limit, on reading the files, has begun.
    ASSERT_TRUE(runUntil([&] { return clock->history().size() == 2; }));
    clock->advance(30s);
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::timeout("d2d files"));
    ASSERT_TRUE(runUntil([&] { return peerGone; }));
}

TEST_F(D2DSocketTest, TlsHandshakeThatNeverEndsRunsOutOfTime)
{
    // The server accepts but never speaks TLS.
    struct Row
    {
        bool sending;
        const char* label;
    };
    for (Row row : { Row { false, "d2d connect" }, Row { true, "d2d socket" } }) {
        SCOPED_TRACE(row.label);
        const int before = connections;
        const std::size_t timers = clock->history().size();
        // send yields no files, so it is wrapped in a coroutine of the receive task's type,
        // letting both rows use the same outcome type.
        auto outcome = row.sending ? watch([](auto task) -> QCoro::Task<std::vector<D2DSocket::ReceivedFile>> {
            co_await std::move(task);
            co_return {};
        }(D2DSocket::send("packet", "127.0.0.1", server.serverPort(), true, 30s, clock)))
                                   : watch(receive(true));
        // Waiting for both the connection and a new timer ensures that advancing 30 s hits the
        // handshake limit, not an earlier one.
        ASSERT_TRUE(runUntil([&] { return connections > before && clock->history().size() > timers; }));
        clock->advance(30s);
        ASSERT_TRUE(runUntil([&] { return outcome->done; }));
        // The two directions name the stalled handshake differently: receive reports "d2d connect"
        // and send reports "d2d socket".
        EXPECT_EQ(outcome->errorAs<FrameError>(), FrameError::timeout(row.label));
    }
}

TEST_F(D2DSocketTest, SendDeliversThePacketWholeAndCloses)
{
    // The packet is about 300 KB, so the server receives it across many reads and the comparison
    // only holds once all of it has arrived.
    QByteArray packet = file({ { "fileLength", 300000 } }, QByteArray(300000, 'p'));
    runTask(D2DSocket::send(packet, "127.0.0.1", server.serverPort(), false, 30s, clock));
    ASSERT_TRUE(runUntil([&] { return peerGone; }));
    EXPECT_EQ(received, packet);
}

TEST_F(D2DSocketTest, SendToAClosedPortFailsToConnect)
{
    const quint16 port = server.serverPort();
    // Closing the server leaves the port refusing connections.
    server.close();
    const FrameError error
        = runTaskExpectingError<FrameError>(D2DSocket::send("x", "127.0.0.1", port, false, 30s, clock));
    EXPECT_EQ(error.kind(), FrameError::Kind::connectionFailed);
    // The system's own reason follows the prefix.
    EXPECT_TRUE(error.text().startsWith("d2d connect: ")) << error.text().toStdString();
}

} // namespace

namespace {

// OpenSSL's own TLS 1.3 server, run as a TV's side socket would be: session tickets after the
// handshake, nothing else written back, the received bytes on its standard output.
class OpenSslSideSocket
{
public:
    bool start()
    {
        // A self-signed certificate and its key are written as PEM files for the openssl command
        // line.
        const auto made = korvel::testing::SelfSignedCertificate::make(QStringLiteral("side socket"));
        const QString certificate = directory.filePath(QStringLiteral("certificate.pem"));
        const QString key = directory.filePath(QStringLiteral("key.pem"));
        QFile certificateFile(certificate);
        QFile keyFile(key);
        if (!certificateFile.open(QIODevice::WriteOnly) || !keyFile.open(QIODevice::WriteOnly))
            return false;
        certificateFile.write(made.certificate.toPem());
        keyFile.write(made.key.toPem());
        certificateFile.close();
        keyFile.close();
        // A private loopback address of its own, on the TV's port.
        const quint32 first = QHostAddress(QStringLiteral("127.0.0.2")).toIPv4Address();
        const quint32 offset = quint32(QCoreApplication::applicationPid()) * 7919u + 17u;
        for (quint32 attempt = 0; attempt < 20; ++attempt) {
            host = QHostAddress(first + (offset + attempt) % 60000u).toString();
            // -naccept 1 makes openssl exit after serving one connection; -tls1_3 allows only that
            // version.
            process.start(QStringLiteral("openssl"),
                { "s_server", "-tls1_3", "-naccept", "1", "-accept", host + QStringLiteral(":8002"), "-cert",
                    certificate, "-key", key });
            // The loop waits until openssl prints ACCEPT, meaning it is listening, or exits, for
            // example because the address is taken. In the second case the next address is tried.
            if (!runUntil([&] {
                    output += process.readAllStandardOutput();
                    return output.contains("ACCEPT\n") || process.state() == QProcess::NotRunning;
                }))
                return false;
            if (output.contains("ACCEPT\n"))
                return true;
            // The exited process is reaped and its output dropped before starting again.
            process.waitForFinished();
            output.clear();
        }
        return false;
    }

    // Everything it printed once it has ended (after its one connection).
    QByteArray finish()
    {
        // Output is drained while the process runs; the read after it ends picks up anything
        // printed last.
        runUntil([&] {
            output += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        });
        output += process.readAllStandardOutput();
        return output;
    }

    // A still-running openssl is killed so that a failed test does not leave it listening.
    ~OpenSslSideSocket()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    QTemporaryDir directory;
    QProcess process;
    QString host;
    QByteArray output;
};

} // namespace

// A TLS 1.3 server sends its session tickets after the handshake; closing with them unread made
// the system reset the connection and drop the upload's last few hundred kilobytes.
TEST(D2DSocketTlsTest, CardSizedUploadReachesATls13ServerWhole)
{
    OpenSslSideSocket server;
    ASSERT_TRUE(server.start()) << server.output.toStdString();
    // 2 MiB with a period of 23 bytes, so a lost or misplaced chunk changes the contents.
    QByteArray packet(2 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < packet.size(); ++i)
        packet[i] = char('a' + i % 23);
    auto clock = std::make_shared<korvel::ManualClock>();
    runTask(D2DSocket::send(packet, server.host, 8002, true, 30s, clock));
    // s_server prints other text around the received bytes, so the check is containment rather
    // than equality.
    EXPECT_TRUE(server.finish().contains(packet));
}
