/*
 * Serves in-memory files over plain HTTP/1.1 from this machine's local IPv4 address, on a port the
 * system picks. serve() registers bytes under a random name and returns their URL, starting or
 * replacing the listener first. accept() takes connections up to maxConnections and readHead()
 * collects one request head. respond() builds the answer, and sendMore() streams it in chunks as
 * earlier ones are written, then closes. m_lock guards the files, their order, the port and the
 * address, which serve() and port() may touch from other threads.
 */
#include "LocalFileServer.h"

#include "frametv/FrameError.h"
#include "frametv/ReplyValues.h"
#include "frametv/TVDiscovery.h"
#include "frametv/VantrelLog.h"
#include "platform/Uuid.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>

namespace vantrel {
namespace {

// How much of an answer waits in a connection's send buffer at a time: a slow reader holds
// this much, not a copy of the file.
constexpr qint64 sendChunk = 64 * 1024;

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// Ends the head: every answer with a file carries these lines and the blank line after them.
// Connection: close matches the server closing each connection after one answer.
QByteArray commonHeaders(const QByteArray& contentType)
{
    return "Content-Type: " + contentType
        + "\r\nAccept-Ranges: bytes\r\nAccess-Control-Allow-Origin: *\r\nCache-Control: no-cache\r\n"
          "Connection: close\r\n\r\n";
}

// Fixed heads for answers without a body; each tells the client the connection closes.
const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const QByteArray notAllowed
    = "HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

QByteArray unsatisfiable(qint64 total)
{
    return "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + number(total)
        + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// The first byte range a "Range:" line asks for, as [first, last] within `total` bytes.
struct Wanted
{
    // whole means a 200 for the full file; first and last are inclusive byte positions.
    enum class Kind { whole, range, unsatisfiable } kind = Kind::whole;
    qint64 first = 0;
    qint64 last = 0;
};

// Reads only the first Range line and the text after "bytes=", split at '-'. With total 1000:
// "500-" gives 500–999, "900-5000" is cut to 900–999, and "-200" gives 800–999. "-2000" gives
// 0–999, "-0" and "1000-" are unsatisfiable, and "50-10" falls back to the whole file.
Wanted wantedRange(const QStringList& lines, qint64 total)
{
    Wanted whole;
    whole.last = total - 1;
    const auto line = std::find_if(lines.begin(), lines.end(),
        [](const QString& text) { return text.toLower().startsWith(QLatin1String("range:")); });
    if (line == lines.end())
        return whole;
    const qsizetype unit = line->indexOf(QLatin1String("bytes="));
    if (unit < 0)
        return whole;
    QString value = line->mid(unit + 6);
    while (!value.isEmpty() && (value.front() == u' ' || value.front() == u'\t'))
        value.remove(0, 1);
    while (!value.isEmpty() && (value.back() == u' ' || value.back() == u'\t'))
        value.chop(1);
    const QStringList pieces = value.split(QLatin1Char('-'));
    // A list of ranges is answered with the whole file, as a server may.
    if (pieces.size() != 2)
        return whole;
    Wanted range;
    range.kind = Wanted::Kind::range;
    const std::optional<qint64> first = reply::parseInteger(pieces[0]);
    const std::optional<qint64> last = reply::parseInteger(pieces[1]);
    if (pieces[0].isEmpty() && last) {
        // The last n bytes; none of them is no range at all.
        if (*last <= 0)
            return Wanted { Wanted::Kind::unsatisfiable };
        range.first = std::max<qint64>(0, total - *last);
        range.last = total - 1;
        return range;
    }
    // A start that does not parse counts as 0, an end that does not parse as the last byte.
    range.first = std::max<qint64>(0, first.value_or(0));
    range.last = last.value_or(total - 1);
    if (range.first >= total)
        return Wanted { Wanted::Kind::unsatisfiable };
    // A range that ends before it starts is not one: the whole file.
    if (range.last < range.first)
        return whole;
    range.last = std::min(range.last, total - 1);
    return range;
}

} // namespace

// Per-socket state: buffer holds the head read so far and answering turns true once the request is
// parsed. sent counts body bytes handed to the socket, and limit is the timer that drops a stalled
// socket.
struct LocalFileServer::Connection
{
    QByteArray buffer;
    bool answering = false;
    Response response;
    qsizetype sent = 0;
    korvel::Timer limit;
};

LocalFileServer::LocalFileServer()
    : LocalFileServer(Environment())
{
}

LocalFileServer::LocalFileServer(Environment environment, QObject* parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

// Timers are cancelled and signals cut first, so no callback reaches this object once it is gone.
LocalFileServer::~LocalFileServer()
{
    for (auto& [socket, connection] : m_connections) {
        connection->limit.cancel();
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

// One server for the process, created on first call and never deleted. When an application exists,
// the server moves to the application's thread, so start() from any other thread blocks until that
// thread runs it.
LocalFileServer& LocalFileServer::shared()
{
    static LocalFileServer* server = [] {
        auto* made = new LocalFileServer();
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *server;
}

// Locked because startHere() writes the port on the server's thread while callers read it from
// theirs; it is 0 while no listener is up.
quint16 LocalFileServer::port() const
{
    QMutexLocker locker(&m_lock);
    return m_port;
}

// On the server's own thread it runs directly, because a blocking queued call to one's own thread
// would wait for itself. From other threads, whatever startHere() throws is carried back and
// rethrown here.
void LocalFileServer::start()
{
    if (QThread::currentThread() == thread()) {
        startHere();
        return;
    }
    // The listener belongs to the server's thread; a start from elsewhere waits for it there,
    // so two first starts at once still make one listener.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        this,
        [this, &failure] {
            try {
                startHere();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void LocalFileServer::startHere()
{
    const std::optional<TVDiscovery::LocalAddress> local = TVDiscovery::localIPv4(m_environment.network);
    if (!local)
        throw FrameError::connectionFailed(QStringLiteral("no Wi-Fi address"));
    const QHostAddress address(local->address);
    // A listener that lost its port or sits on an address this machine no longer prefers is
    // replaced; URLs must name an address and port that answer.
    if (m_listener && m_listener->isListening() && m_listener->serverPort() != 0
        && m_listener->serverAddress() == address)
        return;
    if (m_listener)
        m_listener->close();
    m_listener.reset();
    {
        // port() reads 0 until the new listener is up.
        QMutexLocker locker(&m_lock);
        m_port = 0;
        m_address.clear();
    }

    auto listener = std::make_unique<QTcpServer>();
    // The backlog and pending queue are capped like the connections accept() keeps.
    listener->setListenBacklogSize(maxConnections);
    listener->setMaxPendingConnections(maxConnections);
    // Port 0 lets the system pick a free port; a listen that still reports port 0 counts as
    // failed.
    if (!listener->listen(address, 0) || listener->serverPort() == 0) {
        qCWarning(lcVantrel) << "file server cannot listen:" << listener->errorString();
        throw FrameError::connectionFailed(QStringLiteral("file server did not start"));
    }
    QObject::connect(listener.get(), &QTcpServer::newConnection, this, &LocalFileServer::accept);
    QMutexLocker locker(&m_lock);
    m_port = listener->serverPort();
    m_address = local->address;
    m_listener = std::move(listener);
}

// The extension is 0 to 16 letters or digits, so an empty one gives a name ending in '.'.
QUrl LocalFileServer::serve(QByteArray content, QString extension, QString contentType)
{
    static const QRegularExpression plainExtension(QStringLiteral("^[0-9A-Za-z]{0,16}$"));
    if (!plainExtension.match(extension).hasMatch())
        throw FrameError::unsupported(QStringLiteral("file extension"));
    // The type is sent as a header line of its own.
    if (contentType.contains(QLatin1Char('\r')) || contentType.contains(QLatin1Char('\n')))
        throw FrameError::unsupported(QStringLiteral("content type"));
    // Called before the lock is taken: from another thread it waits for the server's thread, whose
    // startHere() takes m_lock itself.
    start();
    const QString name = korvel::Uuid::toText(korvel::Uuid::random()) + QLatin1Char('.') + extension;
    QMutexLocker locker(&m_lock);
    m_files[name] = File { std::move(content), contentType.toUtf8() };
    m_order.push_back(name);
    // The oldest go first, never the one just registered.
    while (m_order.size() > std::size_t(maxFiles)) {
        // A response already built keeps its own reference to the bytes through QByteArray's
        // implicit sharing, so eviction does not cut its transfer short.
        m_files.erase(m_order.front());
        m_order.pop_front();
    }
    // Built under the lock, so port and address come from the same listener.
    return QUrl(QStringLiteral("http://%1:%2/%3").arg(m_address).arg(m_port).arg(name));
}

// Takes every pending socket; beyond maxConnections a socket is aborted at once. Each kept one
// gets headLimit to deliver its request head.
void LocalFileServer::accept()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        if (!socket)
            break;
        if (m_connections.size() >= std::size_t(maxConnections)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // nextPendingConnection makes the socket a child of the listener; reparenting keeps it
        // alive when startHere() replaces the listener.
        socket->setParent(this);
        // Caps how much unread client data Qt buffers for this socket.
        socket->setReadBufferSize(sendChunk);
        auto connection = std::make_unique<Connection>();
        connection->limit = m_environment.clock->schedule(headLimit, [this, socket] { drop(socket); });
        m_connections[socket] = std::move(connection);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
        QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { sendMore(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { drop(socket); });
        // Reads at once, in case request bytes are already buffered.
        readHead(socket);
    }
}

void LocalFileServer::readHead(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    Connection& connection = *found->second;
    if (connection.answering) {
        // What a client sends after its request is read and dropped: closing on unread bytes
        // would reset the connection and lose the end of the answer.
        socket->readAll();
        return;
    }
    // The search restarts 3 bytes back so a terminator split across two reads is still found; with
    // 10 bytes held it starts at 7.
    const qsizetype searchFrom = std::max<qsizetype>(0, connection.buffer.size() - 3);
    // Reads at most one byte past maxHeadSize, enough to tell an oversized head without buffering
    // more.
    connection.buffer += socket->read(maxHeadSize + 1 - connection.buffer.size());
    const qsizetype end = connection.buffer.indexOf("\r\n\r\n", searchFrom);
    if (end < 0) {
        if (connection.buffer.size() > maxHeadSize)
            drop(socket);
        return;
    }
    // The files are copied out under the lock, so respond() runs without holding it.
    std::map<QString, File> files;
    {
        QMutexLocker locker(&m_lock);
        files = m_files; // shares the buffers, copies none
    }
    connection.response = respond(QByteArrayView(connection.buffer).first(end), files);
    connection.buffer.clear();
    connection.answering = true;
    // Any body sent with the request is discarded.
    socket->readAll();
    socket->write(connection.response.head);
    sendMore(socket);
}

void LocalFileServer::sendMore(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || !found->second->answering)
        return;
    Connection& connection = *found->second;
    const Response& response = connection.response;
    // Every call follows progress (or starts the answer): the idle limit starts again.
    connection.limit = m_environment.clock->schedule(idleLimit, [this, socket] { drop(socket); });
    // Keeps less than sendChunk queued before adding a chunk; each bytesWritten calls back here,
    // so a slow reader holds about two chunks, not the file.
    while (connection.sent < response.length && socket->bytesToWrite() < sendChunk) {
        const qsizetype chunk = std::min<qsizetype>(sendChunk, response.length - connection.sent);
        // content is the whole file and offset the range's first byte, so a 206 for 800–999 writes
        // from byte 800 + sent.
        const qint64 written = socket->write(response.content.constData() + response.offset + connection.sent, chunk);
        if (written <= 0) {
            drop(socket);
            return;
        }
        connection.sent += written;
    }
    // Done only when every byte is written and none wait in the socket, so the close does not cut
    // the tail.
    if (connection.sent >= response.length && socket->bytesToWrite() == 0) {
        connection.limit.cancel();
        m_connections.erase(found);
        socket->disconnect(this);
        // The socket deletes itself once the close completes; the check below also schedules
        // deletion when it is already unconnected.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
    }
}

// The timer, disconnected and errorOccurred can all reach here for one socket; every call after
// the first finds no entry and returns.
void LocalFileServer::drop(QTcpSocket* socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    found->second->limit.cancel();
    m_connections.erase(found);
    // Signals to this are cut before abort(), so the abort's own signals do not call back in.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// Uses only the request line and the Range header. A missing method reads as GET, and the query
// string and outer slashes are dropped, so "GET /abc.jpg?x=1 HTTP/1.1" looks up "abc.jpg".
LocalFileServer::Response LocalFileServer::respond(QByteArrayView head, const std::map<QString, File>& files)
{
    const QStringList lines = QString::fromUtf8(head).split(QStringLiteral("\r\n"));
    const QStringList request = lines.value(0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString method = request.value(0, QStringLiteral("GET"));
    QString path = request.value(1);
    path.truncate(path.indexOf(QLatin1Char('?')) < 0 ? path.size() : path.indexOf(QLatin1Char('?')));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);

    Response response;
    // The method is checked before the name, so a POST to an unknown name still gets 405.
    if (method != QLatin1String("GET") && method != QLatin1String("HEAD")) {
        response.head = notAllowed;
        return response;
    }
    // The name is compared as sent: no percent-decoding, so no encoded form reaches another name.
    const auto file = files.find(path);
    if (file == files.end()) {
        response.head = notFound;
        return response;
    }
    const qint64 total = file->second.content.size();
    // An empty file skips Range handling: whole with last −1 gives a 200 of length 0.
    const Wanted wanted = total == 0 ? Wanted { Wanted::Kind::whole, 0, -1 } : wantedRange(lines, total);
    switch (wanted.kind) {
    case Wanted::Kind::unsatisfiable:
        response.head = unsatisfiable(total);
        return response;
    case Wanted::Kind::whole:
        response.head = "HTTP/1.1 200 OK\r\nContent-Length: " + number(total) + "\r\n";
        break;
    case Wanted::Kind::range:
        response.head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + number(wanted.first) + '-'
            + number(wanted.last) + '/' + number(total)
            + "\r\nContent-Length: " + number(wanted.last - wanted.first + 1) + "\r\n";
        break;
    }
    response.head += commonHeaders(file->second.contentType);
    // HEAD gets the same head with no body.
    if (method == QLatin1String("HEAD"))
        return response;
    response.content = file->second.content;
    // offset and length pick the range out of the shared file bytes; for a 200 they are 0 and
    // total.
    response.offset = qsizetype(wanted.first);
    response.length = qsizetype(wanted.last - wanted.first + 1);
    return response;
}

} // namespace vantrel
