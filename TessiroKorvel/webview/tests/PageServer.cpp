#include "TessiroKorvel/webview/tests/PageServer.h"

#include "platform/testing/SelfSignedCertificate.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace korvel::testing {

namespace {

// The optional script goes in just before </body>, so it runs after the heading and band exist.
QByteArray colourPage(QRgb colour, const QByteArray& heading, const QByteArray& script = {})
{
    // Only the low 24 bits become the CSS colour, zero-padded to six digits: 0xff2a7a4a gives
    // "2a7a4a", and 0xff000a0b gives "a0b" padded to "000a0b".
    const QByteArray hex = QByteArray::number(colour & 0xffffff, 16).rightJustified(6, '0');
    // The band is 1920 CSS pixels wide: it spans the whole card when the page lays out
    // at that width.
    return "<!doctype html><html><head><meta charset=utf-8><title>" + heading
        + "</title></head><body style=\"margin:0;background:#" + hex
        + ";color:white;font:64px sans-serif\"><h1 style=\"margin:80px\">" + heading
        + "</h1><div style=\"width:1920px;height:40px;background:#ffcc00\"></div>" + script + "</body></html>";
}

QByteArray response(const QByteArray& status, const QByteArray& body, const QByteArray& extraHeaders = {})
{
    // Content-Length is the body's byte count. Any extraHeaders must end in CRLF themselves, since
    // they sit right before the blank line.
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

} // namespace

PageServer::PageServer(bool tls)
    : m_tls(tls)
{
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        const auto made = SelfSignedCertificate::make(QStringLiteral("127.0.0.1"));
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(made.certificate);
        configuration.setPrivateKey(made.key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // One signal may stand for several waiting connections, so the loop drains them all.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection())
            serve(socket);
    });
    // Port 0 lets the system choose a free port. Failing throws, so whatever owns the server fails
    // while being built.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the page server could not listen");
}

PageServer::~PageServer()
{
    // Entries are QPointers; a socket already deleted after disconnecting reads as null and is
    // skipped.
    for (const auto& socket : m_hanging)
        if (socket)
            socket->abort();
}

QUrl PageServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(m_server->serverPort())
                    .arg(path));
}

void PageServer::serve(QTcpSocket* socket)
{
    // Parenting ties every open socket's life to the server.
    socket->setParent(this);
    // The buffer is shared by the lambda so it lasts as long as the connection, across many
    // readyRead calls.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        // "POST /login HTTP/1.1" gives method "POST" and path "/login". A query string stays in
        // the path, so "/plain?x" falls through to the 404 branch.
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        QByteArray cookie;
        qsizetype length = 0;
        for (const QByteArray& line : lines) {
            const QByteArray lower = line.toLower();
            if (lower.startsWith("cookie:"))
                cookie = line.mid(7).trimmed();
            if (lower.startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // If the headers end at offset 200 with Content-Length 13, the reply waits for 217 bytes.
        if (buffer->size() < end + 4 + length)
            return; // the form's body is still coming
        // Without this, bytes arriving later would answer the same request again.
        disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
        answer(socket, request.value(0), request.value(1), cookie);
    });
}

void PageServer::answer(QTcpSocket* socket, const QByteArray& method, const QByteArray& path, const QByteArray& cookie)
{
    // Every request counts, including 404s and each hop of /loop.
    m_hits[QString::fromLatin1(path)] += 1;
    QByteArray reply;
    if (path == "/plain") {
        reply = response("200 OK", colourPage(plainColour, "Lunch menu"));
    } else if (path == "/delayed") {
        // White until a script paints it 800 ms after the load has ended.
        reply = response("200 OK",
            colourPage(0xffffffff, "Fixtures",
                "<script>addEventListener('load', () => setTimeout(() => {"
                " document.body.style.background = '#1f4fa0';"
                " document.querySelector('h1').textContent = 'Fixtures: Saturday 10:30 home'; }, 800));</script>"));
    } else if (path == "/status/404") {
        reply = response("404 Not Found", colourPage(0xff777777, "Not found"));
    } else if (path == "/status/500") {
        reply = response("500 Internal Server Error", colourPage(0xff777777, "Broken"));
    } else if (path == "/loop") {
        // The redirect points back at itself, so a following client keeps requesting until it
        // gives up.
        reply = "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else if (path == "/never") {
        // Promises a long page, sends its start, and never the rest.
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n<html><body><h1>Loading");
        // No disconnect here: the client keeps waiting for the other bytes it was promised.
        m_hanging.append(socket);
        return;
    } else if (path == "/login" && method == "GET") {
        reply = response("200 OK",
            "<!doctype html><html><body><form method=post action=/login>"
            "<input name=user value=family><button type=submit>Sign in</button></form></body></html>");
    } else if (path == "/login" && method == "POST") {
        // A 303 makes the browser fetch /welcome with GET while it stores the session cookie.
        reply = "HTTP/1.1 303 See Other\r\nSet-Cookie: session=family; Path=/; Max-Age=3600; HttpOnly\r\n"
                "Location: /welcome\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else if (path == "/welcome") {
        reply = response("200 OK", colourPage(membersColour, "Signed in"));
    } else if (path == "/members") {
        const bool signedIn
            = cookie.split(';').contains("session=family") || cookie.split(';').contains(" session=family");
        reply = response("200 OK",
            signedIn ? colourPage(membersColour, "Members: menu of the week")
                     : colourPage(strangersColour, "Please sign in"));
    } else {
        reply = response("404 Not Found", "<html><body>no such page</body></html>");
    }
    socket->write(reply);
    // disconnectFromHost closes only once the written reply has been sent.
    socket->disconnectFromHost();
}

} // namespace korvel::testing
