/*
 * Drives a TV's remote-control channel over a ChannelLink: connecting and taking a pairing token,
 * sending key, text and app commands as JSON, and waiting for named events. RemoteControl is a
 * thin owner of a shared Impl, and each public call forwards to it or uses it directly. Every Impl
 * coroutine first takes a shared pointer to itself, so the link outlives its waits even when the
 * RemoteControl is destroyed mid-call. Commands call connect first, which returns at once while a
 * socket is set, so a dropped socket is reopened by the next command.
 */
#include "RemoteControl.h"

#include "frametv/ChannelLink.h"
#include "frametv/FrameError.h"
#include "frametv/ReplyValues.h"
#include "frametv/TVApps.h"
#include "platform/Async.h"
#include "platform/Attempt.h"

#include <algorithm>

namespace vantrel {

using namespace std::chrono_literals;

namespace {

const QString remoteChannelPath = QStringLiteral("/api/v2/channels/samsung.remote.control");
constexpr auto launchAnswerLimit = std::chrono::milliseconds(4000);

// Events the accept wait is told to pass over while connecting.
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

nlohmann::json emitMessage(nlohmann::json params)
{
    return nlohmann::json { { "method", "ms.channel.emit" }, { "params", std::move(params) } };
}

} // namespace

// The ChannelLink that holds the socket and token, plus the state only the remote channel needs.
class RemoteControl::Impl : public ChannelLink
{
public:
    Impl(QString host, int port, QString clientName, std::optional<QString> token,
        std::chrono::milliseconds connectTimeout, LinkContext context)
        : ChannelLink(std::move(host), port, std::move(clientName), std::move(token), std::move(context),
            QWebSocketProtocol::CloseCodeGoingAway)
        , connectTimeout(connectTimeout)
    {
    }

    QCoro::Task<> connect();
    QCoro::Task<> sendText(nlohmann::json object);
    QCoro::Task<> send(QString key, KeyAction action);
    QCoro::Task<> hold(QString key, std::chrono::milliseconds duration,
        std::optional<std::chrono::milliseconds> repeatEvery, korvel::CancelToken cancel);
    QCoro::Task<nlohmann::json> awaitEvent(QString event, std::chrono::milliseconds limit);
    QCoro::Task<> typeText(QString text, bool end);

    // Cleared at the start of each connect attempt and set only when that attempt receives a
    // token.
    bool issuedToken = false;
    const std::chrono::milliseconds connectTimeout;
};

QCoro::Task<> RemoteControl::Impl::connect()
{
    auto self = shared_from_this();
    // A socket that is already set returns at once, even one still waiting to be accepted.
    if (socket)
        co_return;
    const std::shared_ptr<TvTrust> trust = openSocket(remoteChannelPath);
    // The socket this attempt opened, so a failure closes only it and not one a later attempt may
    // have put in its place.
    const auto opened = socket;
    issuedToken = false;

    try {
        // Skipped events do not extend the connect limit.
        const korvel::Deadline deadline(context.clock, connectTimeout);
        if (auto issued = co_await awaitAccept(connectTimeout, deadline, skippedBeforeConnect)) {
            // True when no token was held or the TV handed over a different one; the new token
            // replaces the old either way.
            issuedToken = !token || *token != *issued;
            token = *issued;
        }
        // The trust from openSocket is committed only after the TV accepted, so a failed attempt
        // leaves it uncommitted.
        if (trust)
            trust->commit();
    } catch (const FrameError& error) {
        closeIf(opened);
        // The channel not opening in time is the TV's art service pausing, not a lost TV.
        if (error.kind() == FrameError::Kind::timeout)
            throw FrameError::channelTimeout(error.text());
        throw;
    } catch (...) {
        closeIf(opened);
        throw;
    }
}

QCoro::Task<> RemoteControl::Impl::sendText(nlohmann::json object)
{
    auto self = shared_from_this();
    // A failed send drops the socket so the next command reconnects.
    sendJson(object);
    // co_return makes this a coroutine even though the send itself does not wait.
    co_return;
}

QCoro::Task<> RemoteControl::Impl::send(QString key, KeyAction action)
{
    auto self = shared_from_this();
    co_await connect();
    nlohmann::json params;
    // Cmd carries the action's raw name ("Click", "Press" or "Release") and DataOfCmd the key name
    // unchanged.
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
    // The failure is kept and handled after the try block, because co_await is not allowed inside
    // a catch handler and the release must be awaited.
    std::exception_ptr failure;
    try {
        if (repeatEvery && *repeatEvery > 0ms) {
            while (clock->now() < deadline) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock->now());
                // Each sleep is at most one repeat interval and never more than what is left: with
                // duration 1000 ms and repeatEvery 300 ms, presses go out at 0, 300, 600 and 900
                // ms, the last sleep is 100 ms, and the release follows at 1000 ms.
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
            // The key is still released so the TV is not left with it pressed; a failure of this
            // release is dropped.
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
        // Each receive waits at least 500 ms, so the whole wait can pass `limit` by up to that
        // much; frames with other events are discarded.
        WSFrame frame = co_await receive(event, std::max(left, std::chrono::milliseconds(500)));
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
    // The text goes as base64 of its UTF-8 bytes, so any character survives inside the JSON
    // message.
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

QCoro::Task<std::optional<nlohmann::json>> RemoteControl::launchApp(
    QString appId, QString actionType, std::optional<QString> metaTag)
{
    auto self = d;
    // Checked before connecting, so a bad id sends nothing and opens no socket.
    if (!TVApps::isValidAppId(appId))
        throw FrameError::unsupported(QStringLiteral("app id (1 to 64 letters, digits, dots or underscores)"));
    co_await self->connect();
    nlohmann::json data;
    data["appId"] = appId.toStdString();
    data["action_type"] = actionType.toStdString();
    // A missing metaTag is sent as an empty text rather than left out.
    data["metaTag"] = metaTag.value_or(QString()).toStdString();
    nlohmann::json params;
    params["event"] = "ed.apps.launch";
    params["to"] = "host";
    params["data"] = std::move(data);
    co_await self->sendText(emitMessage(std::move(params)));
    korvel::Outcome<nlohmann::json> answer
        = co_await korvel::attempt(self->awaitEvent(QStringLiteral("ed.apps.launch"), launchAnswerLimit));
    // Failures that are not FrameError are rethrown here; an outcome left without a value then
    // yields none.
    answer.rethrowUnless<FrameError>();
    if (!answer.value)
        co_return std::nullopt;
    co_return std::move(*answer.value);
}

QCoro::Task<QList<RemoteControl::InstalledApp>> RemoteControl::installedApps(std::chrono::milliseconds limit)
{
    auto self = d;
    co_await self->connect();
    nlohmann::json params;
    params["event"] = "ed.installedApp.get";
    params["to"] = "host";
    co_await self->sendText(emitMessage(std::move(params)));
    korvel::Outcome<nlohmann::json> answer
        = co_await korvel::attempt(self->awaitEvent(QStringLiteral("ed.installedApp.get"), limit));
    // As in launchApp: other failures rethrow, and an outcome without a value gives an empty list.
    answer.rethrowUnless<FrameError>();
    if (!answer.value)
        co_return {};
    co_return parseInstalledApps(*answer.value);
}

QList<RemoteControl::InstalledApp> RemoteControl::parseInstalledApps(const nlohmann::json& event)
{
    if (!event.is_object())
        return {};
    const auto data = event.find("data");
    if (data == event.end())
        return {};
    std::optional<nlohmann::json> inner;
    // The outer data may be an object or a text holding JSON; a text that does not parse gives an
    // empty list.
    if (data->is_string())
        inner = reply::parsed(data->get_ref<const std::string&>());
    else
        inner = *data;
    if (!inner || !inner->is_object())
        return {};
    const auto list = inner->find("data");
    if (list == inner->end() || !list->is_array())
        return {};
    QList<InstalledApp> apps;
    // One entry that is not an object empties the whole result, checked before any entry is taken.
    for (const nlohmann::json& entry : *list) {
        if (!entry.is_object())
            return {};
    }
    for (const nlohmann::json& entry : *list) {
        const std::optional<QString> id = reply::text(entry, "appId");
        if (!id)
            continue;
        // An entry {"appId": "a.b"} with no name gives the app ("a.b", "a.b"); an entry whose
        // appId is not a text is skipped.
        apps.append({ *id, reply::text(entry, "name").value_or(*id) });
    }
    return apps;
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
    // Reached only by a value outside the three enumerators, and gives an empty text.
    return {};
}

std::optional<RemoteControl::KeyAction> RemoteControl::keyAction(const QString& rawValue)
{
    // The inverse of rawValue, compared case-sensitively: "Press" gives press, while "press" gives
    // none.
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
    // Coroutines still running keep Impl alive through their own shared pointers after this closes
    // it.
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
    // A socket counts as connected as soon as it is set, even before the TV has accepted.
    return d->socket != nullptr;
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
    // Goes straight to ChannelLink::receive without connecting first.
    return d->receive(std::move(label), limit);
}

} // namespace vantrel
