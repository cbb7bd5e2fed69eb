#pragma once

#include "frametv/PinStore.h"
#include "frametv/TvTrust.h"
#include "frametv/WSFrame.h"
#include "platform/Clock.h"
#include "platform/WebSocketQueue.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

// What the art and remote-control channels do alike on their WebSocket. Every
// failure comes out as a FrameError.
namespace vantrel::channel {

struct Opened
{
    std::shared_ptr<korvel::WebSocketQueue> queue;
    // Null on a plain connection; commit() once the TV has accepted the client.
    std::shared_ptr<TvTrust> trust;
};

// Starts opening `url`. On wss the TV's certificate is held to the pin for `host`,
// and a refused one becomes the queue's failure. `configure` may set up the socket first.
Opened open(const QUrl& url, const QString& host, std::shared_ptr<PinStore> pins,
    const std::function<void(QWebSocket&)>& configure = {});

// The next message on `queue` within `limit`; `label` names it in the time-out error.
// When the limit passes the socket is closed with `expiredCode`; on any failure
// `onFailure` runs (to let the owner drop the queue) before the error is thrown.
QCoro::Task<WSFrame> receive(std::shared_ptr<korvel::WebSocketQueue> queue, std::shared_ptr<korvel::Clock> clock,
    QString label, std::chrono::milliseconds limit, QWebSocketProtocol::CloseCode expiredCode,
    std::function<void()> onFailure);

// One message handed to the socket.
void sendText(korvel::WebSocketQueue& queue, const QString& text);
void sendBinary(korvel::WebSocketQueue& queue, const QByteArray& bytes);

// `value` as JSON text; a value the writer refuses (a string that is not
// UTF-8) fails as a FrameError.
QString jsonMessage(const nlohmann::json& value);

// `object` handed to the socket as one JSON text message. On any failure
// `onFailure` runs (to let the owner drop the queue, so that the next call
// opens a fresh one) before the error is thrown.
void sendJson(korvel::WebSocketQueue& queue, const nlohmann::json& object, const std::function<void()>& onFailure);

// Waits through `next` for the TV to accept the client ("ms.channel.connect"),
// passing over the events `skipped` names; a refusal or any other event fails.
// Returns the token the TV issued with it, if any.
QCoro::Task<std::optional<QString>> awaitAccept(
    std::function<QCoro::Task<WSFrame>(QString label)> next, std::function<bool(const QString& event)> skipped);

} // namespace vantrel::channel
