/*
 * Serves HTTP/1.1 on loopback for tests. The listener wraps each accepted socket (with TLS when
 * enabled) and `accept` files a Connection for it. `readFrom` cuts whole requests out of that
 * Connection's buffer, records each one, and passes an HttpExchange to the path's route, the
 * fallback, or a 404. A connection handles one request at a time: `waiting` holds back later
 * requests until `answer` clears it and schedules another read. An `endless` answer instead stops
 * request parsing and keeps refilling the write backlog on each `bytesWritten`.
 */
#include "TessiroKorvel/sources/testing/TestHttpServer.h"

#include "platform/testing/SelfSignedCertificate.h"

#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace korvel::testing {

namespace {

// A request whose headers have not ended within 64 KiB gets its connection aborted.
constexpr qint64 maxHeaderBytes = 64 * 1024;
constexpr qint64 endlessChunk = 16 * 1024;
// The most unwritten bytes an endless answer lets queue up, so a client that stops reading does
// not make memory grow.
constexpr qint64 endlessBacklog = 256 * 1024;

// Any status not listed gets the generic phrase "Status".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
}

} // namespace

QString HttpRequest::path() const
{
    // A dummy scheme and host let QUrl parse the target; path() decodes it, so "/a%20b?x=1" yields
    // "/a b".
    return QUrl::fromEncoded("http://host" + target).path();
}

QByteArray HttpRequest::rawQuery() const
{
    // The query is left undecoded, so the order and encoding of its items stay exactly as sent.
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

QUrlQuery HttpRequest::query() const
{
    return QUrlQuery(QUrl::fromEncoded("http://host" + target));
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    // Names are stored lower-cased in `readFrom`, so lookup ignores case; a missing header gives
    // an empty array.
    const auto it = headers.find(name.toLower());
    return it == headers.end() ? QByteArray() : it->second;
}

class TestHttpServer::Listener : public QTcpServer
{
public:
    explicit Listener(TestHttpServer& owner)
        : m_owner(owner)
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Parented to the server, so a socket still open is deleted along with it.
        auto* socket = new QSslSocket(&m_owner);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Encryption is set up before `accept`, so `readyRead` only ever delivers decrypted
        // request bytes.
        if (m_owner.m_tls) {
            socket->setLocalCertificate(m_owner.m_certificate);
            socket->setPrivateKey(m_owner.m_key);
            // The client is expected to give up on our certificate; that is no error here.
            QObject::connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->ignoreSslErrors(); });
            socket->startServerEncryption();
        }
        m_owner.accept(socket);
    }

private:
    TestHttpServer& m_owner;
};

struct TestHttpServer::Connection
{
    QByteArray buffer;
    // Set from the start of a request's dispatch until `answer` is called for it.
    bool waiting = false; // a request is being answered; later ones wait their turn
    // Once set, the connection only streams chunks and no further requests are parsed.
    bool endless = false;
};

TestHttpServer::TestHttpServer(QObject* parent)
    : QObject(parent)
    , m_listener(std::make_unique<Listener>(*this))
{
    // Port 0 lets the system pick a free port; failing to listen ends the whole test process.
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qFatal("the test HTTP server could not listen on loopback");
}

TestHttpServer::~TestHttpServer()
{
    m_listener->close();
    for (auto& [socket, connection] : m_connections) {
        // Unhooked first so that `abort` emitting `disconnected` does not erase entries from the
        // map being iterated.
        socket->disconnect(this);
        socket->abort();
    }
}

void TestHttpServer::useTls()
{
    const SelfSignedCertificate made = SelfSignedCertificate::make(QStringLiteral("127.0.0.1"));
    m_certificate = made.certificate;
    m_key = made.key;
    m_tls = true;
}

QUrl TestHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port())
                    .arg(pathAndQuery));
}

quint16 TestHttpServer::port() const
{
    return m_listener->serverPort();
}

void TestHttpServer::route(const QString& path, HttpHandler handler)
{
    // Replaces any earlier handler for the path; matching in `readFrom` is exact, against the
    // decoded path without its query.
    m_routes[path] = std::move(handler);
}

void TestHttpServer::serve(const QString& path, int status, const QByteArray& body, const QByteArray& contentType)
{
    route(path, [=](const HttpExchange& exchange) { exchange.answer(status, body, contentType); });
}

int TestHttpServer::requestCount(const QString& path) const
{
    // Counts over every request recorded since construction, compared by decoded path.
    return int(std::count_if(
        m_requests.begin(), m_requests.end(), [&](const HttpRequest& request) { return request.path() == path; }));
}

int TestHttpServer::connectionsOpen() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(),
        [](const auto& entry) { return entry.first->state() == QAbstractSocket::ConnectedState; }));
}

void TestHttpServer::accept(QTcpSocket* socket)
{
    ++m_accepted;
    // Held by shared_ptr so `readFrom` can keep using a Connection whose entry a disconnect
    // erases.
    m_connections[socket] = std::make_shared<Connection>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedEndless(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_connections.erase(socket);
        // Deletion waits for the event loop, so a call still holding the pointer stays valid until
        // it returns.
        socket->deleteLater();
    });
}

void TestHttpServer::readFrom(QTcpSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    // A local copy keeps the Connection alive even if a handler closes the socket and its entry is
    // erased.
    const std::shared_ptr<Connection> connection = it->second;
    connection->buffer += socket->readAll();
    // Handles pipelined requests in order, stopping while one awaits its answer or the connection
    // has turned endless.
    while (!connection->waiting && !connection->endless) {
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (connection->buffer.size() > maxHeaderBytes)
                socket->abort();
            return;
        }
        // Splitting on '\n' and trimming each part also removes the '\r' of CRLF line ends.
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        HttpRequest request;
        // "GET /a?x=1 HTTP/1.1" gives method "GET" and target "/a?x=1".
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        request.method = words.value(0);
        request.target = words.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        // A missing or non-numeric Content-Length reads as 0, so the request is taken to have no
        // body.
        const qint64 bodyLength = request.header("content-length").toLongLong();
        // The body has not fully arrived; the headers are parsed again on the next read.
        if (connection->buffer.size() < end + 4 + bodyLength)
            return;
        request.body = connection->buffer.mid(end + 4, bodyLength);
        connection->buffer.remove(0, end + 4 + bodyLength);
        m_requests.push_back(request);
        // Set before dispatch, so a handler that keeps the exchange unanswered leaves later
        // requests queued.
        connection->waiting = true;

        HttpExchange exchange;
        exchange.m_socket = socket;
        exchange.m_server = this;
        exchange.m_request = std::move(request);
        const auto route = m_routes.find(exchange.m_request.path());
        if (route == m_routes.end() && m_fallback)
            m_fallback(exchange);
        else if (route == m_routes.end())
            exchange.answer(404, "<html><body><h1>Not Found</h1></body></html>", "text/html");
        else
            route->second(exchange);
        // The handler may have dropped or closed the connection, which erases its entry; stop
        // reading from it.
        if (!m_connections.contains(socket))
            return;
    }
}

void TestHttpServer::feedEndless(QTcpSocket* socket)
{
    const auto it = m_connections.find(socket);
    // Runs on every `bytesWritten`, so the client's reading is what drives further writes.
    if (it == m_connections.end() || !it->second->endless)
        return;
    static const QByteArray chunk = [] {
        const QByteArray item = "<item><title>More and more</title></item>\n";
        // About 16 KiB of whole items, framed as one chunk with its hexadecimal size; no closing
        // chunk is ever sent.
        const QByteArray data = item.repeated(int(endlessChunk / item.size()));
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }();
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < endlessBacklog) {
        socket->write(chunk);
        m_endlessBytes += chunk.size();
    }
}

void HttpExchange::answer(int status, const QByteArray& body, const QByteArray& contentType,
    const std::vector<std::pair<QByteArray, QByteArray>>& headers) const
{
    // Both pointers are QPointers, so an exchange kept beyond its socket or server answers
    // nothing.
    if (!m_socket || !m_server)
        return;
    QByteArray head = statusLine(status);
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    // A HEAD answer carries the body's Content-Length but none of its bytes.
    m_socket->write(head + (m_request.method == "HEAD" ? QByteArray() : body));
    // The exchange may be answered after its connection has closed; then there is nothing left to
    // resume.
    const auto it = m_server->m_connections.find(m_socket.data());
    if (it != m_server->m_connections.end()) {
        it->second->waiting = false;
        // A request that came in behind this one is read on the next turn, as a
        // server that handles one request at a time would.
        QTimer::singleShot(0, m_server.data(), [server = m_server, socket = m_socket] {
            // Either object may have been destroyed before this deferred call runs.
            if (server && socket)
                server->readFrom(socket);
        });
    }
}

void HttpExchange::redirect(int status, const QByteArray& location) const
{
    answer(status, "<html><body>Moved <a href=\"" + location + "\">here</a></body></html>", "text/html",
        { { "Location", location } });
}

void HttpExchange::endless(const QByteArray& contentType) const
{
    if (!m_socket || !m_server)
        return;
    const auto it = m_server->m_connections.find(m_socket.data());
    if (it == m_server->m_connections.end())
        return;
    // Set before writing, so `readFrom` parses no more requests on this connection.
    it->second->endless = true;
    // Chunked with no Content-Length, so the client cannot know where the body ends.
    m_socket->write(statusLine(200) + "Content-Type: " + contentType + "\r\nTransfer-Encoding: chunked\r\n\r\n");
    m_server->feedEndless(m_socket.data());
}

void HttpExchange::cutShort(qint64 announced, const QByteArray& sent) const
{
    // For example, announcing 100 and sending 10 bytes leaves the client with a body that ends too
    // early.
    raw(statusLine(200) + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(announced)
            + "\r\n\r\n" + sent,
        true);
}

void HttpExchange::raw(const QByteArray& bytes, bool close) const
{
    if (!m_socket)
        return;
    m_socket->write(bytes);
    // disconnectFromHost writes any pending bytes before closing, unlike `drop`.
    if (close)
        m_socket->disconnectFromHost();
}

void HttpExchange::drop() const
{
    // Unwritten bytes are discarded and the connection closes at once.
    if (m_socket)
        m_socket->abort();
}

} // namespace korvel::testing
