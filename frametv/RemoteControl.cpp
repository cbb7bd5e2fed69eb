#include "RemoteControl.h"

#include "frametv/ChannelSocket.h"
#include "frametv/FrameError.h"
#include "frametv/TvAddress.h"
#include "platform/Async.h"

#include <algorithm>
#include <stdexcept>

namespace vantrel {

using namespace std::chrono_literals;

namespace {

const QString remoteChannelPath = QStringLiteral("/api/v2/channels/samsung.remote.control");

bool skippedBeforeConnect(const QString& event)
{
    return event == QLatin1String("ed.edenTV.update") || event == QLatin1String("ms.voiceApp.hide")
        || event == QLatin1String("ms.channel.clientConnect") || event == QLatin1String("ms.channel.clientDisconnect")
        || event == QLatin1String("ed.apps.launch");
}

nlohmann::json remoteMessage(nlohmann::json params)
{
    return nlohmann::json { { "method", "ms.remote.control" }, { "params", std::move(params) } };
}

} // namespace

class RemoteControl::Impl : public std::enable_shared_from_this<RemoteControl::Impl>
{
public:
    Impl(QString host, int port, QString clientName, std::optional<QString> token,
        std::chrono::milliseconds connectTimeout, LinkContext context)
        : host(std::move(host))
        , port(port)
        , clientName(std::move(clientName))
        , token(std::move(token))
        , connectTimeout(connectTimeout)
        , context(std::move(context))
    {
        if (!this->context.pins || !this->context.clock)
            throw std::invalid_argument("RemoteControl needs a pin store and a clock");
    }

    void close()
    {
        if (auto current = std::exchange(task, nullptr))
            current->close(QWebSocketProtocol::CloseCodeNormal);
    }

    void closeIf(const std::shared_ptr<korvel::WebSocketQueue>& current)
    {
        if (task == current)
            close();
    }

    QCoro::Task<> connect();
    QCoro::Task<WSFrame> receiveFrame(QString label, std::chrono::milliseconds limit);
    QCoro::Task<> sendText(nlohmann::json object);
    QCoro::Task<> send(QString key, KeyAction action);
    QCoro::Task<> hold(QString key, std::chrono::milliseconds duration,
        std::optional<std::chrono::milliseconds> repeatEvery, korvel::CancelToken cancel);
    QCoro::Task<nlohmann::json> awaitEvent(QString event, std::chrono::milliseconds limit);
    QCoro::Task<> typeText(QString text, bool end);

    const QString host;
    const int port;
    const QString clientName;
    std::optional<QString> token;
    bool issuedToken = false;
    const std::chrono::milliseconds connectTimeout;
    const LinkContext context;
    std::shared_ptr<korvel::WebSocketQueue> task;
};

QCoro::Task<> RemoteControl::Impl::connect()
{
    auto self = shared_from_this();
    if (task)
        co_return;
    const QUrl url = channelUrl(host, port, remoteChannelPath, clientName, token);

    const channel::Opened opened = channel::open(url, host, context.pins);
    task = opened.queue;
    issuedToken = false;

    try {
        std::function<QCoro::Task<WSFrame>(QString)> next
            = [this](QString label) { return receiveFrame(std::move(label), connectTimeout); };
        if (auto issued = co_await channel::awaitAccept(std::move(next), skippedBeforeConnect)) {
            issuedToken = !token || *token != *issued;
            token = *issued;
        }
        if (opened.trust)
            opened.trust->commit();
    } catch (...) {
        closeIf(opened.queue);
        throw;
    }
}

QCoro::Task<WSFrame> RemoteControl::Impl::receiveFrame(QString label, std::chrono::milliseconds limit)
{
    auto self = shared_from_this();
    auto current = task;
    if (!current)
        throw FrameError::notConnected();
    std::function<void()> dropIt = [this, current] { closeIf(current); };
    co_return co_await channel::receive(
        current, context.clock, std::move(label), limit, QWebSocketProtocol::CloseCodeGoingAway, std::move(dropIt));
}

QCoro::Task<> RemoteControl::Impl::sendText(nlohmann::json object)
{
    auto self = shared_from_this();
    if (!task)
        throw FrameError::notConnected();
    // A failed send drops the socket so the next command reconnects.
    channel::sendJson(*task, object, [this] { close(); });
    co_return;
}

QCoro::Task<> RemoteControl::Impl::send(QString key, KeyAction action)
{
    auto self = shared_from_this();
    co_await connect();
    nlohmann::json params;
    params["Cmd"] = rawValue(action).toStdString();
    params["DataOfCmd"] = key.toStdString();
    params["Option"] = std::string("false");
    params["TypeOfRemote"] = std::string("SendRemoteKey");
    co_await sendText(remoteMessage(std::move(params)));
}

QCoro::Task<> RemoteControl::Impl::hold(QString key, std::chrono::milliseconds duration,
    std::optional<std::chrono::milliseconds> repeatEvery, korvel::CancelToken cancel)
{
    auto self = shared_from_this();
    const auto clock = context.clock;
    co_await send(key, KeyAction::press);
    const auto deadline = clock->now() + duration;
    std::exception_ptr failure;
    try {
        if (repeatEvery && *repeatEvery > 0ms) {
            while (clock->now() < deadline) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock->now());
                co_await korvel::sleep(clock, std::clamp(left, 0ms, *repeatEvery), cancel);
                if (clock->now() < deadline)
                    co_await send(key, KeyAction::press);
            }
        } else {
            co_await korvel::sleep(clock, duration, cancel);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            co_await send(key, KeyAction::release);
        } catch (...) {
            // The first failure is the one to report.
        }
        std::rethrow_exception(failure);
    }
    co_await send(key, KeyAction::release);
}

QCoro::Task<nlohmann::json> RemoteControl::Impl::awaitEvent(QString event, std::chrono::milliseconds limit)
{
    auto self = shared_from_this();
    const auto clock = context.clock;
    const auto deadline = clock->now() + limit;
    while (clock->now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock->now());
        WSFrame frame = co_await receiveFrame(event, std::max(left, std::chrono::milliseconds(500)));
        if (frame.event == event)
            co_return frame.json;
    }
    throw FrameError::timeout(event);
}

QCoro::Task<> RemoteControl::Impl::typeText(QString text, bool end)
{
    auto self = shared_from_this();
    co_await connect();
    nlohmann::json input;
    input["Cmd"] = text.toUtf8().toBase64().toStdString();
    input["DataOfCmd"] = std::string("base64");
    input["TypeOfRemote"] = std::string("SendInputString");
    co_await sendText(remoteMessage(std::move(input)));
    if (end) {
        nlohmann::json done;
        done["TypeOfRemote"] = std::string("SendInputEnd");
        co_await sendText(remoteMessage(std::move(done)));
    }
}

QString RemoteControl::rawValue(KeyAction action)
{
    switch (action) {
    case KeyAction::click:
        return QStringLiteral("Click");
    case KeyAction::press:
        return QStringLiteral("Press");
    case KeyAction::release:
        return QStringLiteral("Release");
    }
    return {};
}

std::optional<RemoteControl::KeyAction> RemoteControl::keyAction(const QString& rawValue)
{
    for (KeyAction action : { KeyAction::click, KeyAction::press, KeyAction::release }) {
        if (RemoteControl::rawValue(action) == rawValue)
            return action;
    }
    return std::nullopt;
}

RemoteControl::RemoteControl(QString host, int port, QString clientName, std::optional<QString> token,
    std::chrono::milliseconds connectTimeout, LinkContext context)
    : d(std::make_shared<Impl>(
        std::move(host), port, std::move(clientName), std::move(token), connectTimeout, std::move(context)))
{
}

RemoteControl::~RemoteControl()
{
    d->close();
}

std::optional<QString> RemoteControl::token() const
{
    return d->token;
}

void RemoteControl::setToken(std::optional<QString> token)
{
    d->token = std::move(token);
}

bool RemoteControl::issuedToken() const
{
    return d->issuedToken;
}

void RemoteControl::setIssuedToken(bool issued)
{
    d->issuedToken = issued;
}

bool RemoteControl::isConnected() const
{
    return d->task != nullptr;
}

QCoro::Task<> RemoteControl::connect()
{
    return d->connect();
}

void RemoteControl::close()
{
    d->close();
}

QCoro::Task<> RemoteControl::send(QString key, KeyAction action)
{
    return d->send(std::move(key), action);
}

QCoro::Task<> RemoteControl::click(QString key)
{
    return d->send(std::move(key), KeyAction::click);
}

QCoro::Task<> RemoteControl::hold(QString key, std::chrono::milliseconds duration,
    std::optional<std::chrono::milliseconds> repeatEvery, korvel::CancelToken cancel)
{
    return d->hold(std::move(key), duration, repeatEvery, std::move(cancel));
}

QCoro::Task<> RemoteControl::typeText(QString text, bool end)
{
    return d->typeText(std::move(text), end);
}

QCoro::Task<> RemoteControl::sendText(nlohmann::json object)
{
    return d->sendText(std::move(object));
}

QCoro::Task<nlohmann::json> RemoteControl::awaitEvent(QString event, std::chrono::milliseconds limit)
{
    return d->awaitEvent(std::move(event), limit);
}

QCoro::Task<WSFrame> RemoteControl::receiveFrame(QString label, std::chrono::milliseconds limit)
{
    return d->receiveFrame(std::move(label), limit);
}

} // namespace vantrel
