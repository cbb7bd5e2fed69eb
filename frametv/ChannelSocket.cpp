/*
 * Provides the WebSocket steps the art and remote-control channels share, as free functions over a
 * korvel::WebSocketQueue that the owner keeps. open creates the queue and, on wss, pins the TV's
 * certificate. receive and sendJson wrap waits and sends so that every error becomes a FrameError,
 * running the owner's onFailure callback first. awaitAccept reads frames through a caller-supplied
 * next function until the TV accepts or refuses.
 */
#include "ChannelSocket.h"

#include "frametv/FrameError.h"
#include "frametv/ReplyValues.h"
#include "frametv/TimeLimit.h"
#include "platform/CancelToken.h"

namespace vantrel::channel {

Opened open(const QUrl& url, const QString& host, std::shared_ptr<PinStore> pins,
    const std::function<void(QWebSocket&)>& configure)
{
    Opened opened { korvel::WebSocketQueue::create(), nullptr };
    if (configure)
        configure(opened.queue->socket());
    if (url.scheme() == QLatin1String("wss")) {
        // Weak so that the pin failure callback does not keep the queue alive; a refusal that
        // arrives after the queue is gone is dropped.
        std::weak_ptr<korvel::WebSocketQueue> weak = opened.queue;
        opened.trust = TvTrust::attach(opened.queue->socket(), host, std::move(pins), [weak](const FrameError& error) {
            if (auto queue = weak.lock())
                queue->setFailure(std::make_exception_ptr(error));
        });
    }
    // Opening starts only after configure and the trust hook are in place, so both are set before
    // the handshake begins.
    opened.queue->open(url);
    return opened;
}

QCoro::Task<WSFrame> receive(std::shared_ptr<korvel::WebSocketQueue> queue, std::shared_ptr<korvel::Clock> clock,
    QString label, std::chrono::milliseconds limit, QWebSocketProtocol::CloseCode expiredCode,
    std::function<void()> onFailure)
{
    // The watchdog closes the socket it was started for when the limit passes.
    korvel::CancelToken stop;
    // withTimeout cancels `stop` when the limit passes; this closes the socket with expiredCode,
    // which ends the pending next().
    auto registration = stop.onCancel([queue, expiredCode] { queue->close(expiredCode); });
    std::optional<FrameError> failure;
    korvel::WebSocketQueue::Message message;
    try {
        message = co_await vantrel::withTimeout(std::move(clock), limit, label, queue->next(), stop);
    } catch (const FrameError& error) {
        failure = error;
    } catch (const korvel::SocketError& error) {
        // Every socket error, cancellation included, is reported here as a connection failure.
        failure = FrameError::connectionFailed(error.text());
    }
    if (failure) {
        // onFailure runs before the throw, so the owner has already dropped the queue by the time
        // its caller sees the error.
        if (onFailure)
            onFailure();
        throw *failure;
    }
    co_return WSFrame::parse(message.data);
}

void sendText(korvel::WebSocketQueue& queue, const QString& text)
{
    try {
        queue.sendText(text);
    } catch (const korvel::SocketError& error) {
        throw FrameError::connectionFailed(error.text());
    }
}

void sendBinary(korvel::WebSocketQueue& queue, const QByteArray& bytes)
{
    try {
        queue.sendBinary(bytes);
    } catch (const korvel::SocketError& error) {
        throw FrameError::connectionFailed(error.text());
    }
}

QString jsonMessage(const nlohmann::json& value)
{
    try {
        return jsonText(value);
    } catch (const nlohmann::json::exception& error) {
        throw FrameError::connectionFailed(QString::fromUtf8(error.what()));
    }
}

void sendJson(korvel::WebSocketQueue& queue, const nlohmann::json& object, const std::function<void()>& onFailure)
{
    std::optional<FrameError> failure;
    try {
        sendText(queue, jsonMessage(object));
    } catch (const FrameError& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = FrameError::connectionFailed(QString::fromUtf8(error.what()));
    }
    if (failure) {
        if (onFailure)
            onFailure();
        throw *failure;
    }
}

QCoro::Task<std::optional<QString>> awaitAccept(
    std::function<QCoro::Task<WSFrame>(QString label)> next, std::function<bool(const QString& event)> skipped)
{
    // `next` carries the caller's time limits; this function only labels each wait, naming the
    // prompt on the first one.
    WSFrame frame = co_await next(QStringLiteral("ms.channel.connect (accept the prompt on the TV)"));
    while (skipped(frame.event))
        frame = co_await next(QStringLiteral("ms.channel.connect"));
    if (frame.event == QLatin1String("ms.channel.unauthorized"))
        throw FrameError::unauthorized();
    if (frame.event != QLatin1String("ms.channel.connect"))
        throw FrameError::connectionFailed(
            QStringLiteral("unexpected event %1: %2").arg(frame.event, reply::redactedText(frame.json)));
    std::optional<QString> issued;
    if (auto data = frame.json.find("data"); data != frame.json.end())
        issued = reply::text(*data, "token");
    // An empty token is reported as no token issued.
    if (issued && issued->isEmpty())
        issued.reset();
    co_return issued;
}

} // namespace vantrel::channel
