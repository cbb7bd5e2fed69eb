#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTcpSocket;

namespace korvel::testing {

class TestHttpServer;

// One request as the server read it. Header names are lower-cased.
struct HttpRequest
{
    QByteArray method;
    QByteArray target; // as sent: path and query
    std::map<QByteArray, QByteArray> headers;
    QByteArray body; // as sent with Content-Length

    QString path() const;
    // The query as sent, without the "?".
    QByteArray rawQuery() const;
    QUrlQuery query() const;
    QByteArray header(const QByteArray& name) const;
};

// The answer to one request, given now or kept and given later. A request left
// unanswered keeps its connection open and silent, as a stuck server does.
class HttpExchange
{
public:
    const HttpRequest& request() const { return m_request; }

    // A whole answer with Content-Length; the connection stays open for more requests.
    void answer(int status, const QByteArray& body, const QByteArray& contentType = "text/plain; charset=utf-8",
        const std::vector<std::pair<QByteArray, QByteArray>>& headers = {}) const;
    // A redirect to `location` (absolute or relative), with a short HTML body as servers send.
    void redirect(int status, const QByteArray& location) const;
    // The headers of a chunked answer, then chunks for as long as the client reads.
    void endless(const QByteArray& contentType = "application/rss+xml") const;
    // Headers announcing `announced` bytes, `sent` of them, then the connection closes.
    void cutShort(qint64 announced, const QByteArray& sent) const;
    // Any bytes, then optionally the end of the connection.
    void raw(const QByteArray& bytes, bool close) const;
    // Closes the connection without a word.
    void drop() const;

private:
    friend class TestHttpServer;
    QPointer<QTcpSocket> m_socket;
    QPointer<TestHttpServer> m_server;
    HttpRequest m_request;
};

using HttpHandler = std::function<void(const HttpExchange&)>;

// An HTTP/1.1 server on 127.0.0.1 (a port the system picks) for the sources'
// tests: keep-alive connections, answers per path from handlers, and the bad
// servers a client meets (silent, endless, cut short, redirecting in circles).
// With `useTls` it speaks HTTPS with a self-signed certificate, which a client
// that verifies certificates must refuse.
class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    void useTls();
    // "http://127.0.0.1:<port>" (or https), followed by `pathAndQuery`.
    QUrl url(const QString& pathAndQuery = QString()) const;
    quint16 port() const;

    // The handler for a path (without the query); other paths get 404.
    void route(const QString& path, HttpHandler handler);
    // The handler for every path without a route of its own (default: 404).
    void fallback(HttpHandler handler) { m_fallback = std::move(handler); }
    // Shorthand: every request of `path` gets this answer.
    void serve(const QString& path, int status, const QByteArray& body,
        const QByteArray& contentType = "text/plain; charset=utf-8");

    const std::vector<HttpRequest>& requests() const { return m_requests; }
    int requestCount(const QString& path) const;
    int connectionsAccepted() const { return m_accepted; }
    int connectionsOpen() const;
    // Bytes written by endless answers so far.
    qint64 endlessBytesSent() const { return m_endlessBytes; }

private:
    friend class HttpExchange;
    class Listener;
    struct Connection;

    void accept(QTcpSocket* socket);
    void readFrom(QTcpSocket* socket);
    void feedEndless(QTcpSocket* socket);

    std::unique_ptr<Listener> m_listener;
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::map<QString, HttpHandler> m_routes;
    HttpHandler m_fallback;
    std::map<QTcpSocket*, std::shared_ptr<Connection>> m_connections;
    std::vector<HttpRequest> m_requests;
    int m_accepted = 0;
    qint64 m_endlessBytes = 0;
};

} // namespace korvel::testing
