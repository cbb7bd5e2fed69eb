#pragma once

#include "platform/AsyncErrors.h"
#include "platform/CancelToken.h"
#include "platform/Completion.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <QWebSocket>
#include <deque>
#include <memory>

#include <qcoro/qcorotask.h>

namespace korvel {

// A pull queue over one QWebSocket: messages are buffered as they arrive and
// handed out one at a time by next(). Failures (the peer closing, a network
// error, close() from our side) end a pending next() with SocketError, after
// the messages that arrived before them. Held by shared_ptr: a waiting task
// keeps the queue alive, and whoever owns it ends the wait by closing it.
// Unread messages are held up to a limit; a peer that floods past it has the
// connection dropped (see setOverflowError).
class WebSocketQueue : public QObject, public std::enable_shared_from_this<WebSocketQueue>
{
    Q_OBJECT
public:
    struct Message
    {
        bool binary = false;
        QByteArray data; // UTF-8 text for a text message
    };

    static std::shared_ptr<WebSocketQueue> create();
    ~WebSocketQueue() override;

    // The socket, to configure (TLS, message size) before open().
    QWebSocket& socket() { return *m_socket; }
    void open(const QUrl& url);
    bool isOpen() const;
    // True once the socket is done: closed by either side or failed. Still
    // false while it is opening.
    bool hasEnded() const { return m_failure != nullptr; }

    // The next message; throws SocketError, or Cancelled when `cancel` fires.
    QCoro::Task<Message> next(CancelToken cancel = {});
    // Hands one message to the socket; throws SocketError when it is not open.
    void sendText(const QString& text);
    void sendBinary(const QByteArray& data);

    // Closes from our side; a pending or later next() fails as cancelled.
    void close(QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal);
    // Makes the next failure report `error` instead of the socket's own text
    // (for example a refused certificate).
    void setFailure(std::exception_ptr error);
    // What a read reports once more than `maxBufferedBytes` or `maxBufferedMessages`
    // arrived unread; a SocketError by default.
    void setOverflowError(std::exception_ptr error);

    static constexpr qint64 maxBufferedBytes = 128 * 1024 * 1024;
    static constexpr std::size_t maxBufferedMessages = 4096;

private:
    WebSocketQueue();
    void deliver(Message message);
    void failWith(std::exception_ptr error);
    void onSocketFailure(const QString& text, bool orderly);

    QWebSocket* m_socket;
    std::deque<Message> m_buffer;
    qint64 m_bufferedBytes = 0;
    std::exception_ptr m_overflowError;
    std::optional<Completion<Message>> m_waiter;
    std::exception_ptr m_failure; // set once the socket is done
    std::exception_ptr m_failureCause; // overrides the socket's text
};

} // namespace korvel
