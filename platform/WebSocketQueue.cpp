/*
 * Socket signals feed deliver, which hands a message straight to the single pending next() or
 * appends it to m_buffer. next() drains the buffer first, then rethrows m_failure, and only then
 * waits. failWith records the first terminal error and fails the waiter, yet messages buffered
 * before it are still returned. Overflowing the limits discards the buffer, fails the queue and
 * aborts the socket.
 */
#include "WebSocketQueue.h"

#include "AsyncErrors.h"

namespace korvel {

std::shared_ptr<WebSocketQueue> WebSocketQueue::create()
{
    return std::shared_ptr<WebSocketQueue>(new WebSocketQueue);
}

WebSocketQueue::WebSocketQueue()
    : m_socket(new QWebSocket)
{
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        // Text is stored as UTF-8 bytes, with `binary` false.
        deliver({ false, text.toUtf8() });
    });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& data) {
        deliver({ true, data });
    });
    // When an error signal has already failed the queue, the disconnected signal that follows
    // changes nothing.
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this](QAbstractSocket::SocketError) { onSocketFailure(m_socket->errorString(), false); });
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        QString reason = m_socket->closeReason();
        if (reason.isEmpty())
            reason = QStringLiteral("The remote host closed the connection");
        // No error, or a remote close, counts as an orderly end and reports closedByPeer. Anything
        // else reports network.
        onSocketFailure(reason,
            m_socket->error() == QAbstractSocket::RemoteHostClosedError
                || m_socket->error() == QAbstractSocket::UnknownSocketError);
    });
}

WebSocketQueue::~WebSocketQueue()
{
    // A pending next() is failed as cancelled before the socket goes away.
    failWith(std::make_exception_ptr(SocketError::cancelled()));
    m_socket->disconnect(this);
    m_socket->abort();
    // Deleted from the event loop: we may be inside one of its signals.
    m_socket->deleteLater();
}

void WebSocketQueue::open(const QUrl& url)
{
    m_socket->open(url);
}

bool WebSocketQueue::isOpen() const
{
    return !m_failure && m_socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<WebSocketQueue::Message> WebSocketQueue::next(CancelToken cancel)
{
    auto self = shared_from_this();
    cancel.throwIfCancelled();
    if (!m_buffer.empty()) {
        Message message = std::move(m_buffer.front());
        m_buffer.pop_front();
        // Keeps the byte count in step with the buffer, so the overflow limit applies only to
        // unread data.
        m_bufferedBytes -= message.data.size();
        co_return message;
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
    // Only one read may wait at a time. A waiter that has already finished, for example one that
    // was cancelled, does not block a new read.
    if (m_waiter && !m_waiter->isDone())
        throw std::logic_error("WebSocketQueue::next called while another read is pending");
    Completion<Message> waiter;
    m_waiter = waiter;
    auto registration = cancel.onCancel([waiter] { waiter.fail(Cancelled()); });
    co_return co_await waiter;
}

void WebSocketQueue::sendText(const QString& text)
{
    if (!isOpen())
        throw SocketError(SocketError::Reason::network, QStringLiteral("the connection is not open"));
    if (m_socket->sendTextMessage(text) < 0)
        throw SocketError(SocketError::Reason::network, m_socket->errorString());
}

void WebSocketQueue::sendBinary(const QByteArray& data)
{
    if (!isOpen())
        throw SocketError(SocketError::Reason::network, QStringLiteral("the connection is not open"));
    if (m_socket->sendBinaryMessage(data) < 0)
        throw SocketError(SocketError::Reason::network, m_socket->errorString());
}

void WebSocketQueue::close(QWebSocketProtocol::CloseCode code)
{
    // Unlike a peer close, closing from our side drops unread messages, so the next read fails at
    // once.
    m_buffer.clear();
    m_bufferedBytes = 0;
    failWith(std::make_exception_ptr(SocketError::cancelled()));
    // A socket that is still opening has no close handshake to send, so it is aborted instead.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->close(code);
    else
        m_socket->abort();
}

void WebSocketQueue::setFailure(std::exception_ptr error)
{
    m_failureCause = std::move(error);
}

void WebSocketQueue::setOverflowError(std::exception_ptr error)
{
    m_overflowError = std::move(error);
}

void WebSocketQueue::deliver(Message message)
{
    // After the end, late messages are dropped.
    if (m_failure)
        return;
    // A waiter that was cancelled no longer wants it; keep it for the next read.
    if (m_waiter && m_waiter->resolve(message)) {
        m_waiter.reset();
        return;
    }
    m_bufferedBytes += message.data.size();
    m_buffer.push_back(std::move(message));
    // For example, the 4097th unread message, or more than 128 MiB of unread data, trips the
    // limit.
    if (m_bufferedBytes > maxBufferedBytes || m_buffer.size() > maxBufferedMessages) {
        // What was read so far no longer matters: the peer is flooding us.
        m_buffer.clear();
        m_bufferedBytes = 0;
        failWith(m_overflowError ? m_overflowError
                                 : std::make_exception_ptr(SocketError(
                                     SocketError::Reason::network, QStringLiteral("too many unread messages"))));
        // Not from inside the socket's own signal.
        QMetaObject::invokeMethod(m_socket, &QWebSocket::abort, Qt::QueuedConnection);
    }
}

void WebSocketQueue::failWith(std::exception_ptr error)
{
    if (m_failure)
        return;
    m_failure = std::move(error);
    if (m_waiter) {
        m_waiter->fail(m_failure);
        m_waiter.reset();
    }
}

void WebSocketQueue::onSocketFailure(const QString& text, bool orderly)
{
    // A cause set with setFailure replaces the socket's text and the orderly flag alike.
    if (m_failureCause) {
        failWith(m_failureCause);
        return;
    }
    failWith(std::make_exception_ptr(
        SocketError(orderly ? SocketError::Reason::closedByPeer : SocketError::Reason::network, text)));
}

} // namespace korvel
