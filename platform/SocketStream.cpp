/*
 * Turns a QSslSocket's signals into wake-ups for coroutines. A waiting task registers a Completion
 * in m_events through nextEvent. Any progress signal calls poke, which resolves every waiter, and
 * each waiter then re-checks the socket state in its own loop. Errors go through fail, which keeps
 * the first failure and fails all waiters; later waits rethrow it. Each public task holds
 * shared_from_this, so the stream outlives its suspended coroutines.
 */
#include "SocketStream.h"

#include "AsyncErrors.h"
#include "Attempt.h"

#include <QTimer>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace korvel {

std::shared_ptr<SocketStream> SocketStream::create()
{
    // The constructor is private, so a stream exists only inside a shared_ptr, which
    // shared_from_this requires.
    return std::shared_ptr<SocketStream>(new SocketStream(new QSslSocket));
}

std::shared_ptr<SocketStream> SocketStream::adopt(QSslSocket* socket)
{
    // Clearing the parent stops the server's QObject tree from deleting the socket, since the
    // stream now frees it itself.
    socket->setParent(nullptr);
    return std::shared_ptr<SocketStream>(new SocketStream(socket));
}

SocketStream::SocketStream(QSslSocket* socket)
    : m_socket(socket)
{
    connect(m_socket, &QSslSocket::connected, this, &SocketStream::poke);
    connect(m_socket, &QSslSocket::encrypted, this, &SocketStream::poke);
    connect(m_socket, &QSslSocket::readyRead, this, &SocketStream::poke);
    connect(m_socket, &QSslSocket::bytesWritten, this, &SocketStream::poke);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &SocketStream::poke);
    connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A peer close is not a failure, so readSome can still hand out bytes that arrived before
        // it.
        if (error == QAbstractSocket::RemoteHostClosedError) {
            m_peerClosed = true;
            poke();
            return;
        }
        // A cause set with setFailure replaces the socket's own error text.
        if (m_failureCause)
            fail(m_failureCause);
        else
            fail(std::make_exception_ptr(SocketError(SocketError::Reason::network, m_socket->errorString())));
    });
    connect(m_socket, &QSslSocket::disconnected, this, [this] {
        m_peerClosed = true;
        poke();
    });
}

SocketStream::~SocketStream()
{
    // Disconnecting first keeps the signals raised by abort() from reaching a half-destroyed
    // object. deleteLater covers the case where we are inside one of the socket's signals.
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
}

void SocketStream::poke()
{
    // The list is emptied before resolving, so a waiter that registers again while being resumed
    // goes into the fresh list.
    for (const auto& event : std::exchange(m_events, {}))
        event.resolve();
}

void SocketStream::fail(std::exception_ptr error)
{
    // The first failure wins, and every later one is dropped.
    if (m_failure)
        return;
    m_failure = std::move(error);
    for (const auto& event : std::exchange(m_events, {}))
        event.fail(m_failure);
}

void SocketStream::setFailure(std::exception_ptr error)
{
    m_failureCause = std::move(error);
}

QCoro::Task<> SocketStream::nextEvent(CancelToken cancel)
{
    // Throws at once after a failure, so nobody waits for an event that cannot come.
    if (m_failure)
        std::rethrow_exception(m_failure);
    Completion<> event;
    m_events.push_back(event);
    // Cancelling fails only this wait. The registration lives until the co_await ends.
    auto registration = cancel.onCancel([event] { event.fail(Cancelled()); });
    co_await event;
}

QCoro::Task<> SocketStream::connectTo(QString host, quint16 port, bool tls, CancelToken cancel)
{
    auto self = shared_from_this();
    if (tls)
        m_socket->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
    for (;;) {
        cancel.throwIfCancelled();
        if (m_failure)
            std::rethrow_exception(m_failure);
        // With TLS, being connected is not enough, and the loop waits until the handshake has
        // finished.
        if (tls ? m_socket->isEncrypted() : m_socket->state() == QAbstractSocket::ConnectedState)
            co_return;
        if (m_peerClosed || m_socket->state() == QAbstractSocket::UnconnectedState)
            throw SocketError(SocketError::Reason::network, m_socket->errorString());
        co_await nextEvent(cancel);
    }
}

QCoro::Task<QByteArray> SocketStream::readSome(qint64 maxBytes, CancelToken cancel)
{
    auto self = shared_from_this();
    for (;;) {
        cancel.throwIfCancelled();
        // Buffered bytes are checked before the failure, so data received before an error or a
        // close is still returned.
        if (m_socket->bytesAvailable() > 0)
            co_return m_socket->read(maxBytes);
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_peerClosed || m_socket->state() == QAbstractSocket::UnconnectedState)
            throw SocketError(SocketError::Reason::closedByPeer, QStringLiteral("the connection was closed"));
        co_await nextEvent(cancel);
    }
}

QCoro::Task<QByteArray> SocketStream::readExactly(qint64 count, CancelToken cancel)
{
    auto self = shared_from_this();
    QByteArray data;
    if (count <= 0)
        co_return data;
    data.reserve(count);
    // Each read asks only for what is missing. For example, with count 10 and a first read of 4,
    // the next read asks for 6.
    while (data.size() < count)
        data += co_await readSome(count - data.size(), cancel);
    co_return data;
}

QCoro::Task<> SocketStream::writeAll(QByteArray data, CancelToken cancel)
{
    auto self = shared_from_this();
    if (m_failure)
        std::rethrow_exception(m_failure);
    // A short write into Qt's buffer means the socket refused the data.
    if (m_socket->write(data) != data.size())
        throw SocketError(SocketError::Reason::network, m_socket->errorString());
    for (;;) {
        cancel.throwIfCancelled();
        if (m_failure)
            std::rethrow_exception(m_failure);
        // Both the plain buffer and the TLS buffer must be empty.
        if (m_socket->bytesToWrite() == 0 && m_socket->encryptedBytesToWrite() == 0)
            co_return;
        if (m_peerClosed || m_socket->state() == QAbstractSocket::UnconnectedState)
            throw SocketError(SocketError::Reason::closedByPeer, QStringLiteral("the connection was closed"));
        co_await nextEvent(cancel);
    }
}

bool SocketStream::everyByteAcknowledged() const
{
    int unacknowledged = 0;
    const qintptr descriptor = m_socket->socketDescriptor();
    // SIOCOUTQ gives the bytes still held in the kernel's send queue. No descriptor, or a failing
    // ioctl, counts as not acknowledged.
    return descriptor >= 0 && ::ioctl(int(descriptor), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
}

QCoro::Task<> SocketStream::closeGracefully(CancelToken cancel)
{
    auto self = shared_from_this();
    // Whatever is still in our buffers goes out first.
    for (;;) {
        cancel.throwIfCancelled();
        if (m_failure)
            std::rethrow_exception(m_failure);
        if (m_socket->bytesToWrite() == 0 && m_socket->encryptedBytesToWrite() == 0)
            break;
        if (m_peerClosed || m_socket->state() == QAbstractSocket::UnconnectedState)
            throw SocketError(SocketError::Reason::closedByPeer, QStringLiteral("the connection was closed"));
        co_await nextEvent(cancel);
    }
    const qintptr descriptor = m_socket->socketDescriptor();
    // Sends our end-of-stream while leaving the receiving side open.
    if (descriptor >= 0)
        ::shutdown(int(descriptor), SHUT_WR);
    // The system tells of acknowledgements by no event; look again every few milliseconds.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, &SocketStream::poke);
    poll.start(5);
    for (;;) {
        // Drops incoming bytes, since unread data at close would make the system reset the
        // connection.
        m_socket->readAll();
        // After our half-close the peer has what we sent, or never will: a failure now (a
        // reset, or a TLS stack that frowns at the missing close_notify) ends the wait.
        if (m_failure || m_peerClosed || m_socket->state() == QAbstractSocket::UnconnectedState
            || everyByteAcknowledged())
            break;
        cancel.throwIfCancelled();
        const Outcome<void> event = co_await attempt(nextEvent(cancel));
        // A SocketError at this point, such as a reset after our half-close, only ends the wait at
        // the top of the loop. Cancellation and any other error propagate.
        if (event.failed() && !m_failure)
            event.rethrowUnless<SocketError>();
    }
    m_socket->abort();
}

void SocketStream::abort()
{
    // Recording the cancellation first means fail ignores whatever error the socket reports during
    // its own abort().
    fail(std::make_exception_ptr(SocketError::cancelled()));
    m_socket->abort();
}

} // namespace korvel
