/*
 * Implements the WebSocket plumbing shared by a TV's channels. It opens one socket at a time,
 * receives messages under a per-message limit and an overall deadline, and sends JSON or binary
 * messages. Every failure is turned into a FrameError and drops the current socket, so the next
 * operation starts a fresh one. Coroutines hold shared_from_this while suspended so the link
 * outlives their waits. The closing token lets close() stop work resting between steps.
 */
#include "ChannelLink.h"

#include "frametv/FrameError.h"
#include "frametv/ReplyValues.h"
#include "frametv/TimeLimit.h"
#include "frametv/TvAddress.h"

#include <stdexcept>

namespace vantrel {

ChannelLink::ChannelLink(QString host, int port, QString clientName, std::optional<QString> token, LinkContext context,
    QWebSocketProtocol::CloseCode expiredCode)
    : host(std::move(host))
    , port(port)
    , clientName(std::move(clientName))
    , token(std::move(token))
    , context(std::move(context))
    , m_expiredCode(expiredCode)
{
    // Checked up front so that a wss connection never starts without a place to hold the
    // certificate pin.
    if (!this->context.pins)
        throw FrameError::connectionFailed(QStringLiteral("no store for the TV's certificate pin"));
    if (!this->context.clock)
        throw std::invalid_argument("a TV channel needs a clock");
}

void ChannelLink::close()
{
    // Swaps in a fresh token before cancelling the old one. Work stopped by this close sees the
    // cancellation, while later operations get an uncancelled token.
    std::exchange(closing, korvel::CancelToken()).cancel();
    // The member is cleared before close() is called on the socket, so anything that call triggers
    // already sees the link closed, and a second close() does nothing.
    if (auto current = std::exchange(socket, nullptr))
        current->close(QWebSocketProtocol::CloseCodeNormal);
}

void ChannelLink::closeIf(const std::shared_ptr<korvel::WebSocketQueue>& current)
{
    // A receive that fails after the link has moved on to a new socket must not tear that new
    // socket down.
    if (socket == current)
        close();
}

std::shared_ptr<TvTrust> ChannelLink::openSocket(const QString& path, const std::function<void(QWebSocket&)>& configure)
{
    const QUrl url = channelUrl(host, port, path, clientName, token);
    socket = korvel::WebSocketQueue::create();
    socket->setOverflowError(
        std::make_exception_ptr(FrameError::badResponse(QStringLiteral("too many unread messages"))));
    // The same bound on both channels: the art channel's largest answer.
    socket->socket().setMaxAllowedIncomingMessageSize(maxMessageSize);
    // Both limits are set before `configure` runs, so a caller may still change them for its own
    // channel.
    socket->socket().setMaxAllowedIncomingFrameSize(maxMessageSize);
    if (configure)
        configure(socket->socket());
    std::shared_ptr<TvTrust> trust;
    if (url.scheme() == QLatin1String("wss")) {
        // Weak so that the pin check's callback does not keep the queue alive; a refusal arriving
        // after the queue is gone is dropped.
        std::weak_ptr<korvel::WebSocketQueue> weak = socket;
        trust = TvTrust::attach(socket->socket(), host, context.pins, [weak](const FrameError& error) {
            if (auto queue = weak.lock())
                queue->setFailure(std::make_exception_ptr(error));
        });
    }
    socket->open(url);
    return trust;
}

QCoro::Task<WSFrame> ChannelLink::receive(QString label, std::chrono::milliseconds limit)
{
    auto self = shared_from_this();
    // The socket is captured once, so the watchdog and the failure path act on the socket this
    // receive waits on, even if the member is replaced meanwhile.
    const auto current = socket;
    if (!current)
        throw FrameError::notConnected();
    // The watchdog closes the socket it was started for when the limit passes.
    korvel::CancelToken stop;
    // withTimeout cancels `stop` when the limit passes. This closes the captured socket with the
    // expired code, which ends the pending next().
    auto registration = stop.onCancel([current, code = m_expiredCode] { current->close(code); });
    std::optional<FrameError> failure;
    korvel::WebSocketQueue::Message message;
    try {
        message = co_await vantrel::withTimeout(context.clock, limit, label, current->next(), stop);
    } catch (const FrameError& error) {
        failure = error;
    } catch (const korvel::SocketError& error) {
        // A cancelled socket wait becomes an interruption rather than a connection failure, so
        // callers can tell a deliberate close from a broken link.
        failure = error.reason() == korvel::SocketError::Reason::cancelled ? FrameError::interrupted(error.text())
                                                                           : FrameError::connectionFailed(error.text());
    }
    if (failure) {
        closeIf(current);
        throw *failure;
    }
    co_return WSFrame::parse(message.data);
}

QCoro::Task<WSFrame> ChannelLink::receive(QString label, std::chrono::milliseconds limit, korvel::Deadline deadline)
{
    auto self = shared_from_this();
    if (deadline.passed()) {
        close();
        throw FrameError::timeout(label);
    }
    // The limit is bounded by the time left to the deadline, so this single wait also ends by the
    // deadline.
    co_return co_await receive(std::move(label), deadline.bound(limit));
}

QString ChannelLink::jsonMessage(const nlohmann::json& value)
{
    try {
        return jsonText(value);
    } catch (const nlohmann::json::exception& error) {
        throw FrameError::connectionFailed(QString::fromUtf8(error.what()));
    }
}

void ChannelLink::sendJson(const nlohmann::json& object)
{
    if (!socket)
        throw FrameError::notConnected();
    // A JSON encoding failure from jsonMessage is caught here as well, so it too drops the socket.
    std::optional<FrameError> failure;
    try {
        socket->sendText(jsonMessage(object));
    } catch (const FrameError& error) {
        failure = error;
    } catch (const korvel::SocketError& error) {
        failure = FrameError::connectionFailed(error.text());
    }
    if (failure) {
        close();
        throw *failure;
    }
}

void ChannelLink::sendBinary(const QByteArray& bytes)
{
    if (!socket)
        throw FrameError::notConnected();
    std::optional<FrameError> failure;
    try {
        socket->sendBinary(bytes);
    } catch (const korvel::SocketError& error) {
        failure = FrameError::connectionFailed(error.text());
    }
    if (failure) {
        close();
        throw *failure;
    }
}

QCoro::Task<std::optional<QString>> ChannelLink::awaitAccept(
    std::chrono::milliseconds limit, korvel::Deadline deadline, std::function<bool(const QString& event)> skipped)
{
    auto self = shared_from_this();
    WSFrame frame
        = co_await receive(QStringLiteral("ms.channel.connect (accept the prompt on the TV)"), limit, deadline);
    // Only the first wait names the prompt, since that is where the user must accept on the TV;
    // later waits follow skipped events.
    while (skipped(frame.event))
        frame = co_await receive(QStringLiteral("ms.channel.connect"), limit, deadline);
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

} // namespace vantrel
