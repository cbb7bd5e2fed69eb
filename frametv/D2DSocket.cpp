/*
 * Exchanges files with a Frame over its separate d2d socket: `receiveFiles` reads a series of
 * files from the TV, and `send` writes one packet and closes. On the wire, each file is a 4-byte
 * big-endian header length, a JSON header, and then exactly `fileLength` bytes. Each public call
 * builds its own stream in `makeConnection`. It then runs the connect and the transfer under
 * `withTimeout` with a cancel token whose hook aborts that stream, and aborts it again on every
 * exit. Stream errors become `FrameError::connectionFailed`; malformed or oversized headers become
 * `FrameError::badResponse`.
 */
#include "D2DSocket.h"

#include "FrameError.h"
#include "ReplyValues.h"
#include "TimeLimit.h"
#include "TvAddress.h"
#include "TvTrust.h"

#include "platform/SocketStream.h"

#include <QtEndian>

namespace vantrel::D2DSocket {
namespace {

std::shared_ptr<korvel::SocketStream> makeConnection(const QString& host, qint64 port, bool tls)
{
    // The port is checked while still a qint64, so the later `quint16(port)` casts cannot wrap;
    // 70000 fails here instead of quietly becoming 4464.
    if (port < 0 || port > 65535)
        throw FrameError::badResponse(QStringLiteral("port"));
    if (!isValidHost(host))
        throw FrameError::connectionFailed(QStringLiteral("d2d connect: bad address"));
    auto stream = korvel::SocketStream::create();
    if (tls) {
        // The TV presents its own self-signed certificate here.
        QSslSocket& socket = stream->socket();
        socket.setSslConfiguration(tvTlsConfiguration());
        // Each `sslErrors` signal is answered by ignoring those errors, so the handshake completes
        // with the TV's certificate. The handler's context object is the socket itself.
        QObject::connect(
            &socket, &QSslSocket::sslErrors, &socket, [&socket](const QList<QSslError>&) { socket.ignoreSslErrors(); });
    }
    return stream;
}

FrameError receiveError(const korvel::SocketError& error)
{
    // A close by the TV gets a fixed text; any other failure carries the stream's own wording.
    if (error.reason() == korvel::SocketError::Reason::closedByPeer)
        return FrameError::connectionFailed(QStringLiteral("d2d socket closed"));
    return FrameError::connectionFailed(QStringLiteral("d2d recv: ") + error.text());
}

QCoro::Task<> connectPhase(std::shared_ptr<korvel::SocketStream> stream, QString host, quint16 port, bool tls)
{
    try {
        co_await stream->connectTo(host, port, tls);
    } catch (const korvel::SocketError& error) {
        throw FrameError::connectionFailed(QStringLiteral("d2d connect: ") + error.text());
    }
}

QCoro::Task<QByteArray> readExactly(std::shared_ptr<korvel::SocketStream> stream, qint64 count)
{
    try {
        co_return co_await stream->readExactly(count);
    } catch (const korvel::SocketError& error) {
        throw receiveError(error);
    }
}

// `next` supplies a file's number when its header has no "num". `total` starts at 1, so a TV that
// sends neither number nor total ends the list after one file (number 0 ≥ 1 − 1).
QCoro::Task<std::vector<ReceivedFile>> readFiles(std::shared_ptr<korvel::SocketStream> stream)
{
    std::vector<ReceivedFile> files;
    qint64 next = 0;
    qint64 total = 1;
    qint64 bytesSoFar = 0;
    for (;;) {
        const QByteArray lengthBytes = co_await readExactly(stream, 4);
        const qint64 headerLength = qFromBigEndian<quint32>(lengthBytes.constData());
        // The 32-bit length could ask for up to 4294967295 bytes, so it is checked before any read
        // of that size is requested.
        if (headerLength > maxHeaderLength)
            throw FrameError::badResponse(QStringLiteral("d2d header"));
        const QByteArray headerBytes = co_await readExactly(stream, headerLength);
        const FileHeader header = parseHeader(headerBytes);
        // Every file is held until the call returns; a TV announcing more than
        // a store's worth is not believed.
        bytesSoFar += header.fileLength;
        if (bytesSoFar > 8 * maxFileLength)
            throw FrameError::badResponse(QStringLiteral("d2d file length"));
        const qint64 number = header.number.value_or(next);
        total = header.total.value_or(total);
        // A TV that keeps numbering files below its total is cut off by the count it has sent.
        if (total > maxFiles || qint64(files.size()) >= maxFiles)
            throw FrameError::badResponse(QStringLiteral("d2d total"));
        QByteArray contents = co_await readExactly(stream, header.fileLength);
        files.push_back(ReceivedFile { header.name, std::move(contents), number, total });
        // With total 3, files numbered 0, 1 and 2 end the call after 2; a stray number of 5 also
        // ends it. A total of zero or less ends it after the current file.
        if (total <= 0 || number >= total - 1)
            co_return files;
        next = number + 1;
    }
}

QCoro::Task<> sendPacket(
    std::shared_ptr<korvel::SocketStream> stream, QByteArray packet, QString host, quint16 port, bool tls)
{
    co_await connectPhase(stream, host, port, tls);
    try {
        co_await stream->writeAll(packet);
        co_await stream->closeGracefully();
    } catch (const korvel::SocketError& error) {
        throw FrameError::connectionFailed(QStringLiteral("d2d send: ") + error.text());
    }
}

} // namespace

FileHeader parseHeader(const QByteArray& text)
{
    const nlohmann::json header = reply::parsedOrBadResponse(
        std::string_view(text.constData(), std::size_t(text.size())), QStringLiteral("d2d header"));
    if (!header.is_object() || !header.contains("fileLength"))
        throw FrameError::badResponse(QStringLiteral("d2d header"));
    const auto fileLength = reply::parseInteger(reply::asText(header["fileLength"]));
    if (!fileLength)
        throw FrameError::badResponse(QStringLiteral("d2d header"));
    if (*fileLength < 0 || *fileLength > maxFileLength)
        throw FrameError::badResponse(QStringLiteral("d2d file length"));
    // Unlike `fileLength`, "num" and "total" are optional: a value `parseInteger` rejects simply
    // becomes absent.
    auto field = [&](const char* key) -> std::optional<qint64> {
        auto it = header.find(key);
        return it == header.end() ? std::nullopt : reply::parseInteger(reply::asText(*it));
    };
    // With neither key present, the name is "file.jpg".
    const QString id = header.contains("fileID") ? reply::asText(header["fileID"]) : QStringLiteral("file");
    const QString type = header.contains("fileType") ? reply::asText(header["fileType"]) : QStringLiteral("jpg");
    if (id.size() + type.size() > maxNameLength)
        throw FrameError::badResponse(QStringLiteral("d2d file name"));
    return FileHeader { *fileLength, field("num"), field("total"), id + QLatin1Char('.') + type };
}

QCoro::Task<std::vector<ReceivedFile>> receiveFiles(
    QString host, qint64 port, bool tls, std::chrono::milliseconds timeout, std::shared_ptr<korvel::Clock> clock)
{
    auto stream = makeConnection(host, port, tls);
    korvel::CancelToken stop;
    // The registration keeps the hook for the whole call, so cancelling `stop` in either phase
    // aborts the stream. Connect and read each get the full `timeout`.
    auto registration = stop.onCancel([stream] { stream->abort(); });
    std::vector<ReceivedFile> files;
    try {
        co_await vantrel::withTimeout(
            clock, timeout, QStringLiteral("d2d connect"), connectPhase(stream, host, quint16(port), tls), stop);
        files = co_await vantrel::withTimeout(clock, timeout, QStringLiteral("d2d files"), readFiles(stream), stop);
    } catch (...) {
        stream->abort();
        throw;
    }
    // The stream is aborted after success too, since `readFiles` has already returned the last
    // file and nothing is sent back.
    stream->abort();
    co_return files;
}

QCoro::Task<> send(QByteArray packet, QString host, qint64 port, bool tls, std::chrono::milliseconds timeout,
    std::shared_ptr<korvel::Clock> clock)
{
    // Here connect, write and graceful close share a single `timeout`.
    auto stream = makeConnection(host, port, tls);
    korvel::CancelToken stop;
    auto registration = stop.onCancel([stream] { stream->abort(); });
    try {
        co_await vantrel::withTimeout(clock, timeout, QStringLiteral("d2d socket"),
            sendPacket(stream, std::move(packet), host, quint16(port), tls), stop);
    } catch (...) {
        stream->abort();
        throw;
    }
}

} // namespace vantrel::D2DSocket
