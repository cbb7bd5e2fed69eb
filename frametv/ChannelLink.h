#pragma once

#include "frametv/LinkContext.h"
#include "frametv/TvTrust.h"
#include "frametv/WSFrame.h"
#include "platform/CancelToken.h"
#include "platform/Deadline.h"
#include "platform/WebSocketQueue.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace vantrel {

// What the art and remote-control channels share: one TV, one WebSocket at a
// time, the wait for the next message under a time limit, and sending. Every
// failure comes out as a FrameError. A failed receive or send drops the socket,
// so the next operation opens a fresh one. Main thread only; held by
// shared_ptr, so that an operation keeps its link alive while it waits.
class ChannelLink : public std::enable_shared_from_this<ChannelLink>
{
public:
    // `expiredCode` is the close code sent when a receive runs out of time.
    // The context must hold a pin store (FrameError otherwise) and a clock.
    ChannelLink(QString host, int port, QString clientName, std::optional<QString> token, LinkContext context,
        QWebSocketProtocol::CloseCode expiredCode);
    virtual ~ChannelLink() = default;
    ChannelLink(const ChannelLink&) = delete;
    ChannelLink& operator=(const ChannelLink&) = delete;

    // Closes with code 1000 and stops an operation resting between steps; does nothing when closed.
    void close();
    // close(), but only while `current` is still the socket held.
    void closeIf(const std::shared_ptr<korvel::WebSocketQueue>& current);

    // The next message within `limit`; `label` names it in the time-out error.
    QCoro::Task<WSFrame> receive(QString label, std::chrono::milliseconds limit);
    // receive() within `limit` and before `deadline`; once it has passed, closes and fails as a time-out.
    QCoro::Task<WSFrame> receive(QString label, std::chrono::milliseconds limit, korvel::Deadline deadline);
    // One JSON text message, or one binary message, on the open socket.
    void sendJson(const nlohmann::json& object);
    void sendBinary(const QByteArray& bytes);

    // The largest message a TV may send on either channel.
    static constexpr qint64 maxMessageSize = 64 * 1024 * 1024;

    // `value` as JSON text; a value the writer refuses (a string that is not UTF-8) fails.
    static QString jsonMessage(const nlohmann::json& value);

    const QString host;
    const int port;
    const QString clientName;
    std::optional<QString> token;
    const LinkContext context;
    // The open channel; none when closed.
    std::shared_ptr<korvel::WebSocketQueue> socket;
    // Cancelled by every close(), so an operation resting between steps stops
    // there instead of opening the channel again behind its owner's back.
    korvel::CancelToken closing;

protected:
    // Starts opening `path` on the TV and holds the new socket. On wss the TV's
    // certificate is held to the pin for the host; the returned trust (null on
    // a plain connection) is committed once the TV has accepted the client.
    std::shared_ptr<TvTrust> openSocket(const QString& path, const std::function<void(QWebSocket&)>& configure = {});

    // Waits for the TV to accept the client ("ms.channel.connect"), passing
    // over the events `skipped` names, each wait limited to `limit` and all of
    // them to `deadline`; a refusal or any other event fails. Returns the
    // token the TV issued with it, if any.
    QCoro::Task<std::optional<QString>> awaitAccept(
        std::chrono::milliseconds limit, korvel::Deadline deadline, std::function<bool(const QString& event)> skipped);

private:
    const QWebSocketProtocol::CloseCode m_expiredCode;
};

} // namespace vantrel
