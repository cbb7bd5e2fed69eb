#pragma once

#include "platform/AsyncErrors.h"
#include "platform/CancelToken.h"
#include "platform/Completion.h"

#include <QByteArray>
#include <QObject>
#include <QSslSocket>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// Awaitable reads and writes on one TCP connection, plain or TLS. Failures
// throw SocketError: `closedByPeer` when the other side ended the stream,
// `cancelled` after abort() from our side, `network` otherwise. Held by
// shared_ptr; a waiting task keeps it alive and abort() ends the wait.
class SocketStream : public QObject, public std::enable_shared_from_this<SocketStream>
{
    Q_OBJECT
public:
    static std::shared_ptr<SocketStream> create();
    // Wraps a socket that is already connected (a server's side).
    static std::shared_ptr<SocketStream> adopt(QSslSocket* socket);
    ~SocketStream() override;

    QSslSocket& socket() { return *m_socket; }

    // Connects, and with `tls` finishes the handshake; configure the socket's
    // TLS settings and its sslErrors handling before.
    QCoro::Task<> connectTo(QString host, quint16 port, bool tls, CancelToken cancel = {});
    // Between 1 and `maxBytes` bytes, as soon as any are there.
    QCoro::Task<QByteArray> readSome(qint64 maxBytes, CancelToken cancel = {});
    QCoro::Task<QByteArray> readExactly(qint64 count, CancelToken cancel = {});
    // Returns once every byte has been handed to the operating system.
    QCoro::Task<> writeAll(QByteArray data, CancelToken cancel = {});

    // Lets every written byte reach the peer, then closes: ends our sending side, reads and
    // drops whatever the peer still sends, and returns once the peer has closed too or has
    // acknowledged every byte. (Closing with unread incoming bytes, such as the session
    // tickets a TLS 1.3 server sends after its handshake, makes the system reset the
    // connection and drop the data still queued.) Bound it with a time limit.
    QCoro::Task<> closeGracefully(CancelToken cancel = {});
    // Drops the connection; pending and later waits fail as cancelled.
    void abort();
    void setFailure(std::exception_ptr error);

private:
    explicit SocketStream(QSslSocket* socket);
    QCoro::Task<> nextEvent(CancelToken cancel);
    bool everyByteAcknowledged() const;
    void poke();
    void fail(std::exception_ptr error);

    QSslSocket* m_socket;
    std::vector<Completion<>> m_events; // one per waiting task
    std::exception_ptr m_failure;
    std::exception_ptr m_failureCause;
    bool m_peerClosed = false;
};

} // namespace korvel
