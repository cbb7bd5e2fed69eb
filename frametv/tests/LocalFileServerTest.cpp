/*
 * Tests an HTTP server that publishes in-memory buffers at generated URLs on this machine's Wi-Fi
 * address. The fixture gives the server a fake interface list whose address is read from a shared
 * string that tests can change, and a manual clock that fires its head and idle time limits. Raw
 * Client sockets send exact bytes and gather everything until the server closes, and split cuts
 * that into head and body. The tests check exact answers, ranges and refused methods, dropping of
 * old buffers, floods and stalls, concurrent starts, a changing address and rejected names and
 * types.
 */
#include "frametv/LocalFileServer.h"

#include "frametv/FrameError.h"
#include "platform/testing/ManualClock.h"
#include "platform/testing/RunTask.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace std::chrono_literals;
using korvel::testing::runUntil;

namespace {

// An answer as a client received it before the server closed the connection.
struct Received
{
    // Lines are separated by CRLF; the last header line has no line end here.
    QByteArray head; // without the blank line
    QByteArray body;
    bool closed = false;

    // A connection closed before a full blank line arrived counts as no answer.
    bool answered() const { return !head.isEmpty(); }
    QByteArray statusLine() const { return head.left(head.indexOf("\r\n")); }
    // Splitting on '\n' leaves a trailing '\r' on each line, which trimmed() removes together with
    // blanks after the colon. Names match regardless of case, the first match wins, and a missing
    // header gives an empty array, which the range table compares against its empty contentRange.
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// The head is everything before the first blank line and the body everything after it. Without a
// blank line both stay empty, so answered() is false.
Received split(const QByteArray& bytes, bool closed)
{
    Received received;
    received.closed = closed;
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return received;
    received.head = bytes.left(end);
    received.body = bytes.mid(end + 4);
    return received;
}

// A raw client: sends bytes as they are and reads until the server closes.
class Client
{
public:
    // Handlers are connected before connectToHost so no event is missed. The request is written
    // only once connected, and a socket error marks the client closed just as a disconnect does,
    // so a refused connection also finishes.
    explicit Client(const QUrl& server, const QByteArray& request = {})
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_bytes += m_socket.readAll(); });
        QObject::connect(&m_socket, &QTcpSocket::disconnected, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QTcpSocket::errorOccurred, [this] { m_closed = true; });
        QObject::connect(&m_socket, &QTcpSocket::connected, [this, request] { m_socket.write(request); });
        m_socket.connectToHost(server.host(), quint16(server.port()));
    }

    QTcpSocket& socket() { return m_socket; }
    bool closed() const { return m_closed; }
    const QByteArray& bytes() const { return m_bytes; }

    // A false result from runUntil means the close never came. Bytes still buffered after the
    // disconnect are read before splitting.
    Received finish()
    {
        EXPECT_TRUE(runUntil([this] { return m_closed; })) << "the server kept the connection open";
        if (m_socket.isOpen())
            m_bytes += m_socket.readAll();
        return split(m_bytes, m_closed);
    }

private:
    QTcpSocket m_socket;
    QByteArray m_bytes;
    bool m_closed = false;
};

// Extra headers must each end in CRLF. For example request("GET", "/a") gives "GET /a
// HTTP/1.1\r\nHost: tv\r\n\r\n".
QByteArray request(const QByteArray& method, const QByteArray& path, const QByteArray& headers = {})
{
    return method + ' ' + path + " HTTP/1.1\r\nHost: tv\r\n" + headers + "\r\n";
}

// Byte i is (7i + i/251) mod 256; for i = 300 that is 2101 mod 256 = 53. The i/251 term shifts the
// pattern every 251 bytes, so it does not simply repeat every 256, and a body taken from the wrong
// offset is unlikely to match.
QByteArray sample(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

class LocalFileServerTest : public ::testing::Test
{
protected:
    // The address is captured through the shared pointer, so setAddress changes what an already
    // built server sees on its next lookup. The interface is a /24, up only while the address is
    // non-empty, with address 0 when the text does not parse. The default route always names
    // wlan0, and the clock is shared so tests can advance the server's timers.
    LocalFileServer::Environment environment()
    {
        LocalFileServer::Environment out;
        auto address = m_address;
        out.network.interfaces = [address] {
            NetworkInterface wifi;
            wifi.name = QStringLiteral("wlan0");
            wifi.address = parseIPv4(*address).value_or(0);
            wifi.netmask = 0xFFFFFF00u;
            wifi.up = !address->isEmpty();
            wifi.broadcast = true;
            return QList<NetworkInterface> { wifi };
        };
        out.network.defaultRoute = [] { return QStringLiteral("wlan0"); };
        out.clock = clock;
        return out;
    }

    void setAddress(const QString& address) { *m_address = address; }

    // The server's URL for a path of its own choosing.
    QUrl at(const QByteArray& path) const
    {
        // Uses the current address and the server's port, which is 0 until the server has started.
        return QUrl(QStringLiteral("http://%1:%2%3").arg(*m_address).arg(server.port()).arg(QString::fromLatin1(path)));
    }

    // One connection per request, because the server answers with Connection: close.
    Received exchange(const QByteArray& bytes) { return Client(at("/"), bytes).finish(); }

    // FullyEncoded keeps percent escapes exactly as they go on the wire.
    static QByteArray pathOf(const QUrl& url) { return url.path(QUrl::FullyEncoded).toLatin1(); }

    std::shared_ptr<korvel::ManualClock> clock = std::make_shared<korvel::ManualClock>();
    std::shared_ptr<QString> m_address = std::make_shared<QString>(QStringLiteral("127.0.0.1"));
    // Declared after clock and m_address because members initialise in declaration order and
    // environment() reads both.
    LocalFileServer server { environment() };
};

TEST_F(LocalFileServerTest, ServesABufferAtItsUrlOnTheChosenAddress)
{
    const QByteArray content = sample(1000);
    // serve starts the server when needed. The name is an upper-case version 4 UUID followed by
    // the given extension.
    const QUrl url = server.serve(content, QStringLiteral("mp4"), QStringLiteral("video/mp4"));
    EXPECT_EQ(url.scheme(), "http");
    EXPECT_EQ(url.host(), "127.0.0.1");
    EXPECT_EQ(url.port(), server.port());
    EXPECT_NE(server.port(), 0);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^/[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}\\.mp4$"))
            .match(url.path())
            .hasMatch())
        << url.toString().toStdString();

    const Received whole = exchange(request("GET", pathOf(url)));
    // The header set and its order are checked exactly; HEAD must give the same head with no body.
    EXPECT_EQ(whole.head,
        "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nContent-Type: video/mp4\r\nAccept-Ranges: bytes\r\n"
        "Access-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\nConnection: close");
    EXPECT_EQ(whole.body, content);

    const Received head = exchange(request("HEAD", pathOf(url)));
    EXPECT_EQ(head.head, whole.head);
    EXPECT_TRUE(head.body.isEmpty());

    // Ranges are inclusive: 0-99 is 100 bytes.
    const Received range = exchange(request("GET", pathOf(url), "Range: bytes=0-99\r\n"));
    EXPECT_EQ(range.head,
        "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/1000\r\nContent-Length: 100\r\n"
        "Content-Type: video/mp4\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\n"
        "Cache-Control: no-cache\r\nConnection: close");
    EXPECT_EQ(range.body, content.left(100));

    // Another loopback address on the same port reaches nothing: the server is not on every address.
    Client elsewhere(QUrl(QStringLiteral("http://127.0.0.2:%1/").arg(server.port())), request("GET", pathOf(url)));
    const Received refused = elsewhere.finish();
    EXPECT_FALSE(refused.answered());
    EXPECT_EQ(elsewhere.socket().error(), QAbstractSocket::ConnectionRefusedError);
}

TEST_F(LocalFileServerTest, AnswersEveryRawRequestCorrectly)
{
    const QByteArray content = sample(1000);
    const QByteArray path = pathOf(server.serve(content, QStringLiteral("jpg"), QStringLiteral("image/jpeg")));
    const QByteArray name = path.mid(1);
    QByteArray encodedName = name;
    // Replaces the name's first character with its upper-case %XX escape, for example "A" becomes
    // "%41". The server must not decode it, so the name is unknown and gives 404.
    encodedName.replace(0, 1, '%' + QByteArray::number(uchar(name[0]), 16).toUpper());

    // first and length select the expected slice of content. Rows for 404, 405 and 416 keep both
    // at 0, so they expect Content-Length 0 and an empty body.
    struct Row
    {
        const char* name;
        QByteArray request;
        int status;
        QByteArray contentRange; // empty: none
        qsizetype first = 0;
        qsizetype length = 0;
    };
    auto get = [&](const QByteArray& range) { return request("GET", path, "Range: " + range + "\r\n"); };
    const std::vector<Row> rows = {
        { "POST", request("POST", path), 405, {} },
        { "PUT", request("PUT", path), 405, {} },
        { "DELETE", request("DELETE", path), 405, {} },
        { "OPTIONS", request("OPTIONS", path), 405, {} },
        { "PATCH", request("PATCH", path), 405, {} },
        { "TRACE", request("TRACE", path), 405, {} },
        { "CONNECT", request("CONNECT", name), 405, {} },
        { "lower-case get", request("get", path), 405, {} },
        { "made-up method", request("FETCH", path), 405, {} },
        { "no name", request("GET", "/"), 404, {} },
        { "only a method", "GET\r\n\r\n", 404, {} },
        { "empty head", "\r\n\r\n", 404, {} },
        { "unknown name", request("GET", "/00000000-0000-4000-8000-000000000000.jpg"), 404, {} },
        { "dot segments before the name", request("GET", "/../" + name), 404, {} },
        { "encoded dot segments", request("GET", "/%2E%2E/" + name), 404, {} },
        { "a percent-encoded name", request("GET", "/" + encodedName), 404, {} },
        { "name with a query", request("GET", path + "?t=1"), 200, {}, 0, 1000 },
        { "doubled and trailing slashes", request("GET", "/" + path + "/"), 200, {}, 0, 1000 },
        { "first hundred", get("bytes=0-99"), 206, "bytes 0-99/1000", 0, 100 },
        { "upper-case header name", request("GET", path, "RANGE: bytes=0-5\r\n"), 206, "bytes 0-5/1000", 0, 6 },
        { "open-ended", get("bytes=900-"), 206, "bytes 900-999/1000", 900, 100 },
        { "suffix", get("bytes=-100"), 206, "bytes 900-999/1000", 900, 100 },
        { "suffix longer than the file", get("bytes=-5000"), 206, "bytes 0-999/1000", 0, 1000 },
        { "end past the end", get("bytes=990-5000"), 206, "bytes 990-999/1000", 990, 10 },
        { "last byte", get("bytes=999-999"), 206, "bytes 999-999/1000", 999, 1 },
        { "blanks around the range", get("bytes= \t10-19 \t"), 206, "bytes 10-19/1000", 10, 10 },
        { "several ranges", get("bytes=0-1,5-6"), 200, {}, 0, 1000 },
        { "another unit", get("items=0-5"), 200, {}, 0, 1000 },
        { "upper-case unit", get("BYTES=0-5"), 200, {}, 0, 1000 },
        { "end before start", get("bytes=500-100"), 200, {}, 0, 1000 },
        { "start past the end", get("bytes=2000-3000"), 416, "bytes */1000" },
        { "start at the end", get("bytes=1000-"), 416, "bytes */1000" },
        { "empty suffix", get("bytes=-0"), 416, "bytes */1000" },
        { "a number too large", get("bytes=0-99999999999999999999999"), 206, "bytes 0-999/1000", 0, 1000 },
    };
    // Each row uses a new connection, so one bad request cannot affect the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Received received = exchange(row.request);
        ASSERT_TRUE(received.answered());
        EXPECT_TRUE(received.statusLine().startsWith("HTTP/1.1 " + QByteArray::number(row.status) + ' '))
            << received.statusLine().toStdString();
        EXPECT_EQ(received.header("Content-Range"), row.contentRange);
        EXPECT_EQ(received.header("Connection"), "close");
        EXPECT_EQ(received.header("Content-Length").toLongLong(), row.length);
        EXPECT_EQ(received.body, content.mid(row.first, row.length));
        // Only a refused method carries an Allow header.
        if (row.status == 405) {
            EXPECT_EQ(received.header("Allow"), "GET, HEAD");
        }
    }
    // Still serving.
    EXPECT_EQ(exchange(request("GET", path)).body, content);
}

TEST_F(LocalFileServerTest, AnEmptyBufferIsAnEmptyAnswer)
{
    // An empty buffer answers 200 with length 0 even when a range is asked for, instead of 206 or
    // 416.
    const QByteArray path = pathOf(server.serve({}, QStringLiteral("txt"), QStringLiteral("text/plain")));
    for (const QByteArray& headers :
        { QByteArray(), QByteArray("Range: bytes=0-0\r\n"), QByteArray("Range: bytes=-1\r\n") }) {
        SCOPED_TRACE(headers.toStdString());
        for (const QByteArray& method : { QByteArray("GET"), QByteArray("HEAD") }) {
            const Received received = exchange(request(method, path, headers));
            EXPECT_EQ(received.statusLine(), "HTTP/1.1 200 OK");
            EXPECT_EQ(received.header("Content-Length"), "0");
            EXPECT_TRUE(received.body.isEmpty());
        }
    }
}

TEST_F(LocalFileServerTest, KeepsTheNewestBuffersAndDropsTheOldest)
{
    std::vector<QUrl> urls;
    for (int i = 0; i < 20; ++i) {
        urls.push_back(server.serve(QByteArray::number(i), QStringLiteral("txt"), QStringLiteral("text/plain")));
        // The buffer just registered always answers.
        EXPECT_EQ(exchange(request("GET", pathOf(urls.back()))).body, QByteArray::number(i));
    }
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const Received received = exchange(request("GET", pathOf(urls[std::size_t(i)])));
        // With N = maxFiles, the first 20 - N URLs are forgotten and give 404, while the last N
        // still answer.
        if (i < 20 - LocalFileServer::maxFiles)
            EXPECT_EQ(received.statusLine(), "HTTP/1.1 404 Not Found");
        else
            EXPECT_EQ(received.body, QByteArray::number(i));
    }
}

TEST_F(LocalFileServerTest, ClosesHeadsThatAreTooLongOrNeverEnd)
{
    const QByteArray content = sample(100);
    const QByteArray path
        = pathOf(server.serve(content, QStringLiteral("bin"), QStringLiteral("application/octet-stream")));

    // A 1 MiB header line and 70000 bytes with no line end at all; for both the server closes
    // without writing a single byte, not even a partial head.
    for (const QByteArray& flood :
        { "GET " + path + " HTTP/1.1\r\nX-Long: " + QByteArray(1024 * 1024, 'a') + "\r\n\r\n",
            QByteArray(70000, 'x') }) {
        Client client(at("/"), flood);
        const Received received = client.finish();
        EXPECT_FALSE(received.answered());
        EXPECT_TRUE(client.bytes().isEmpty());
    }

    // A request that never finishes holds its connection only for the head's time limit.
    Client slow(at("/"), "GET " + path + " HTTP/1.1\r\nHost: tv\r\n");
    ASSERT_TRUE(runUntil([&] { return clock->hasPending(LocalFileServer::headLimit); }));
    EXPECT_FALSE(slow.closed());
    clock->advance(LocalFileServer::headLimit);
    EXPECT_FALSE(slow.finish().answered());

    EXPECT_EQ(exchange(request("GET", path)).body, content);
}

TEST_F(LocalFileServerTest, ManySlowReadersDoNotStopTheServer)
{
    // 200 clients with 1 KiB read buffers ask for 256 KiB each, so the server's writes to them
    // back up.
    const QByteArray content = sample(256 * 1024);
    const QByteArray path = pathOf(server.serve(content, QStringLiteral("mp4"), QStringLiteral("video/mp4")));
    std::vector<std::unique_ptr<QTcpSocket>> readers;
    for (int i = 0; i < 200; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        // Takes in a little at a time and only when the test reads it.
        socket->setReadBufferSize(1024);
        socket->connectToHost(at("/").host(), server.port());
        socket->write(request("GET", path));
        readers.push_back(std::move(socket));
    }
    // Waits until each reader has data or is no longer connected, so every answer has started
    // before the normal request is made.
    ASSERT_TRUE(runUntil([&] {
        return std::all_of(readers.begin(), readers.end(), [](const auto& socket) {
            return socket->bytesAvailable() > 0 || socket->state() != QAbstractSocket::ConnectedState;
        });
    }));

    // A normal request while all of them wait.
    EXPECT_EQ(exchange(request("GET", path)).body, content);

    // Then each reader gets its whole answer, or was closed without a wrong one.
    std::vector<QByteArray> received(readers.size());
    ASSERT_TRUE(runUntil(
        [&] {
            bool done = true;
            for (std::size_t i = 0; i < readers.size(); ++i) {
                // Draining each small buffer on every pass lets more of that answer arrive.
                received[i] += readers[i]->readAll();
                done = done && readers[i]->state() == QAbstractSocket::UnconnectedState
                    && readers[i]->bytesAvailable() == 0;
            }
            return done;
        },
        120s));
    int answered = 0;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        SCOPED_TRACE(i);
        if (received[i].isEmpty())
            continue;
        const Received answer = split(received[i], true);
        EXPECT_EQ(answer.statusLine(), "HTTP/1.1 200 OK");
        EXPECT_EQ(answer.body, content);
        ++answered;
    }
    // Every reader must have received a whole 200 answer.
    EXPECT_EQ(answered, 200);
}

TEST_F(LocalFileServerTest, AnAnswerThatStallsIsClosedAfterTheIdleLimit)
{
    // More than loopback's socket buffers hold, so the answer stalls while nobody reads.
    const QByteArray content = sample(48 * 1024 * 1024);
    const QByteArray path = pathOf(server.serve(content, QStringLiteral("mp4"), QStringLiteral("video/mp4")));
    QTcpSocket stalled;
    stalled.setReadBufferSize(1024);
    stalled.connectToHost(at("/").host(), server.port());
    stalled.write(request("GET", path));
    ASSERT_TRUE(
        runUntil([&] { return stalled.bytesAvailable() > 0 && clock->hasPending(LocalFileServer::idleLimit); }));
    clock->advance(LocalFileServer::idleLimit);

    qint64 read = 0;
    ASSERT_TRUE(runUntil([&] {
        read += stalled.readAll().size();
        return stalled.state() == QAbstractSocket::UnconnectedState && stalled.bytesAvailable() == 0;
    }));
    // Fewer bytes than the buffer shows the answer was cut off; the HEAD afterwards shows the
    // buffer is still registered.
    EXPECT_LT(read, content.size());
    EXPECT_EQ(exchange(request("HEAD", path)).header("Content-Length"), QByteArray::number(content.size()));
}

TEST_F(LocalFileServerTest, StartsOnceAndMovesWithTheAddress)
{
    server.start();
    const quint16 first = server.port();
    // A second start keeps the same port.
    server.start();
    EXPECT_EQ(server.port(), first);

    // Two first calls from other threads at once make one listener.
    LocalFileServer fresh(environment());
    std::vector<QUrl> urls(2);
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        // Both threads make the first serve call on a fresh server; equal ports in both URLs show
        // a single listener was made.
        threads.emplace_back(QThread::create([&fresh, &urls, i] {
            urls[i] = fresh.serve(QByteArray::number(int(i)), QStringLiteral("txt"), QStringLiteral("text/plain"));
        }));
        threads.back()->start();
    }
    ASSERT_TRUE(runUntil(
        [&] { return std::all_of(threads.begin(), threads.end(), [](const auto& t) { return t->isFinished(); }); }));
    EXPECT_NE(fresh.port(), 0);
    EXPECT_EQ(urls[0].port(), fresh.port());
    EXPECT_EQ(urls[1].port(), fresh.port());
    for (std::size_t i = 0; i < urls.size(); ++i)
        EXPECT_EQ(Client(urls[i], request("GET", pathOf(urls[i]))).finish().body, QByteArray::number(int(i)));

    // When this machine's address changes, the next URL carries the new one, and it answers.
    setAddress(QStringLiteral("127.0.0.3"));
    const QUrl moved = server.serve("moved", QStringLiteral("txt"), QStringLiteral("text/plain"));
    EXPECT_EQ(moved.host(), "127.0.0.3");
    EXPECT_EQ(Client(moved, request("GET", pathOf(moved))).finish().body, "moved");
}

TEST_F(LocalFileServerTest, FailsClearlyWithoutAnAddressOrAListener)
{
    // An empty address makes the interface down with address 0, so serve throws. The lambda
    // returns notConnected when nothing is thrown, which makes the comparison fail. The port stays
    // 0 because no listener was made.
    setAddress(QString());
    EXPECT_EQ(
        [&] {
            try {
                server.serve("x", QStringLiteral("txt"), QStringLiteral("text/plain"));
            } catch (const FrameError& error) {
                return error;
            }
            return FrameError::notConnected();
        }(),
        FrameError::connectionFailed(QStringLiteral("no Wi-Fi address")));
    EXPECT_EQ(server.port(), 0);

    // An address this machine does not have cannot be listened on; a later start tries again.
    setAddress(QStringLiteral("198.51.100.7"));
    try {
        server.start();
        FAIL() << "started";
    } catch (const FrameError& error) {
        EXPECT_EQ(error, FrameError::connectionFailed(QStringLiteral("file server did not start")));
    }
    EXPECT_EQ(server.port(), 0);
    setAddress(QStringLiteral("127.0.0.1"));
    // With the address restored, serve starts the listener that the failed start did not.
    const QUrl url = server.serve("x", QStringLiteral("txt"), QStringLiteral("text/plain"));
    EXPECT_NE(server.port(), 0);
    EXPECT_EQ(exchange(request("GET", pathOf(url))).body, "x");
}

TEST_F(LocalFileServerTest, RefusesNamesAndTypesThatWouldChangeTheAnswer)
{
    struct Row
    {
        const char* name;
        QString extension;
        QString contentType;
    };
    // A slash, blank or '?' in the extension, an extension of 17 characters, or CR or LF in the
    // type each make serve throw unsupported. The port stays 0, so none of them started the
    // server.
    for (const Row& row : std::vector<Row> { { "path in the extension", "mp4/../x", "video/mp4" },
             { "blank in the extension", "m p4", "video/mp4" }, { "query in the extension", "mp4?x", "video/mp4" },
             { "long extension", QString(17, QLatin1Char('a')), "video/mp4" },
             { "header in the type", "mp4", "video/mp4\r\nSet-Cookie: x=1" },
             { "line feed in the type", "mp4", "a\nb" } }) {
        SCOPED_TRACE(row.name);
        try {
            server.serve("x", row.extension, row.contentType);
            ADD_FAILURE() << "registered";
        } catch (const FrameError& error) {
            EXPECT_EQ(error.kind(), FrameError::Kind::unsupported);
        }
    }
    EXPECT_EQ(server.port(), 0);
}

} // namespace
