/*
 * Talks to a TV's art channel over a websocket: the public ArtConnection owns a shared Impl and
 * its public methods forward to it. Impl, built on ChannelLink, opens the channel lazily in
 * connect, waiting for an accept and then an ms.channel.ready event before the socket is used. A
 * request is sent inside an ms.channel.emit envelope with a fresh id, and awaitReply reads frames
 * until a matching d2d_service_message answer arrives, turning error answers into FrameError. Each
 * coroutine holds shared_from_this so Impl stays alive while suspended even if the ArtConnection
 * is gone. apiVersion caches the first version it reads.
 */
#include "ArtConnection.h"

#include "ArtConnectionImpl.h"
#include "ReplyValues.h"
#include "TvAddress.h"
#include "VantrelLog.h"

#include <QUuid>

namespace vantrel {

using namespace std::chrono_literals;

namespace {

const QString artChannelPath = QStringLiteral("/api/v2/channels/com.samsung.art-app");

// Events that may arrive before the accept; awaitAccept is handed this as the test for frames to
// pass over.
bool skippedBeforeConnect(const QString& event)
{
    return event == QLatin1String("ed.edenTV.update") || event == QLatin1String("ms.voiceApp.hide")
        || event == QLatin1String("ms.channel.clientConnect");
}

// "ms.error" data as text, tokens blanked also inside JSON texts; a plain text stays as it is.
QString describeData(const nlohmann::json& frame)
{
    // A missing or null data field gives empty text; a string holding a JSON object or array is
    // redacted, any other string is kept, and non-string data is redacted directly.
    auto it = frame.find("data");
    if (it == frame.end() || it->is_null())
        return {};
    if (it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        if (const auto inner = reply::parsed(text); inner && (inner->is_object() || inner->is_array()))
            return reply::redactedText(*inner);
        return QString::fromStdString(text);
    }
    return reply::redactedText(*it);
}

// Absent error_code gives nullopt; a present one is read as text and then as an integer, so
// numbers and numeric strings both work.
std::optional<qint64> errorCode(const nlohmann::json& answer)
{
    auto it = answer.find("error_code");
    if (it == answer.end())
        return std::nullopt;
    return reply::parseInteger(reply::asText(*it));
}

} // namespace

// Throws badResponse unless the address lies on the TV's side as judged from the host and this
// machine's IPv4 interfaces.
void ArtConnection::Impl::checkSideAddress(const QString& address) const
{
    if (isTvSideAddress(host, address, NetworkInterface::systemIPv4()))
        return;
    qCWarning(lcVantrel) << "Refused a side-socket address outside the TV's network:" << address;
    throw FrameError::badResponse(QStringLiteral("side socket address"));
}

// Lowercase UUID text without braces; request writes it under both id and request_id.
QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

ArtConnection::Impl::Impl(QString host, int port, QString clientName, std::optional<QString> token, LinkContext context)
    : ChannelLink(std::move(host), port, std::move(clientName), std::move(token), std::move(context),
        QWebSocketProtocol::CloseCodeNormal)
{
}

// Connected only while a socket exists and has not ended; a socket the TV closed counts as
// disconnected.
bool ArtConnection::Impl::isConnected() const
{
    return socket && !socket->hasEnded();
}

QCoro::Task<> ArtConnection::Impl::connect()
{
    // Holds Impl alive across every suspension below.
    auto self = shared_from_this();
    // The TV may have closed the channel since the last request; then a fresh
    // one is opened. Operations resting between steps are not disturbed.
    if (socket && socket->hasEnded())
        std::exchange(socket, nullptr)->close(QWebSocketProtocol::CloseCodeNormal);
    // A live socket is reused as is, so repeated requests share one channel.
    if (socket)
        co_return;
    // Keeps the socket this call opened, so the failure paths pass that one to closeIf.
    const std::shared_ptr<TvTrust> trust = openSocket(artChannelPath);
    const auto opened = socket;

    // With a stored token on the secure port the accept wait is 15 s, otherwise 60 s; the deadline
    // adds the ready wait, so a 5 s timeout gives 20 s or 65 s overall.
    const auto firstLimit = (port == ArtConnection::securePort && token) ? 15s : 60s;
    // The whole handshake, however many events the TV sends on the way: the wait for
    // the accept and one ready wait.
    const korvel::Deadline deadline(context.clock, firstLimit + timeout);
    try {
        // A token issued during the accept replaces the stored one.
        if (auto issued = co_await awaitAccept(firstLimit, deadline, skippedBeforeConnect))
            token = *issued;
        // Reads up to 10 frames looking for ready: ms.error aborts at once, other events are
        // passed over, and ten frames without ready fail the connect.
        for (int i = 0; i < 10; ++i) {
            WSFrame frame = co_await receive(QStringLiteral("ms.channel.ready"), timeout, deadline);
            if (frame.event == QLatin1String("ms.error"))
                throw FrameError::connectionFailed(describeData(frame.json));
            if (frame.event == QLatin1String("ms.channel.ready")) {
                // Trust is committed only once the channel is ready, so a failed handshake leaves
                // nothing recorded.
                if (trust)
                    trust->commit();
                co_return;
            }
        }
        throw FrameError::connectionFailed(QStringLiteral("no ms.channel.ready"));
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

// Waits only for the given limit, with no overall deadline.
QCoro::Task<WSFrame> ArtConnection::Impl::waitFor(QString label, std::chrono::milliseconds limit)
{
    return receive(std::move(label), limit);
}

QCoro::Task<> ArtConnection::Impl::sendText(nlohmann::json object)
{
    auto self = shared_from_this();
    // A failed send drops the socket so the next request reconnects.
    sendJson(object);
    co_return;
}

QCoro::Task<> ArtConnection::Impl::sendBinary(QByteArray bytes)
{
    auto self = shared_from_this();
    ChannelLink::sendBinary(bytes);
    co_return;
}

QCoro::Task<> ArtConnection::Impl::emitRequest(nlohmann::json fields)
{
    auto self = shared_from_this();
    // The request fields travel as serialised JSON text inside data, not as a nested object.
    nlohmann::json envelope = {
        { "method", "ms.channel.emit" },
        { "params",
            { { "event", "art_app_request" }, { "to", "host" }, { "data", jsonMessage(fields).toStdString() } } },
    };
    co_await sendText(std::move(envelope));
}

QCoro::Task<nlohmann::json> ArtConnection::Impl::awaitReply(
    std::optional<QString> requestId, std::optional<QString> event, std::optional<std::chrono::milliseconds> limit)
{
    auto self = shared_from_this();
    const auto clock = context.clock;
    // The deadline comes from the call's limit or else the connection timeout, read from the
    // context clock.
    const auto deadline = clock->now() + limit.value_or(timeout);
    const QString label = event.value_or(QStringLiteral("reply"));
    for (;;) {
        const auto now = clock->now();
        // Running out closes the whole channel and throws a timeout labelled with the awaited
        // event or "reply".
        if (now >= deadline) {
            close();
            throw FrameError::timeout(label);
        }
        // Each wait gets the time left but never under 1 s, so with 300 ms left the last wait
        // lasts 1 s and the deadline can be passed by up to that much.
        const auto left = std::max(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now), std::chrono::milliseconds(1s));
        WSFrame frame = co_await waitFor(label, left);
        // Frames of any other event are dropped while waiting.
        if (frame.event != QLatin1String("d2d_service_message"))
            continue;
        std::optional<nlohmann::json> answer = reply::nested(frame.json, "data");
        if (!answer || !answer->is_object())
            continue;
        // The answer's id comes from request_id, falling back to id; when a request id is given,
        // answers without an id or with another id are skipped.
        auto answerId = reply::text(*answer, "request_id");
        if (!answerId)
            answerId = reply::text(*answer, "id");
        if (requestId && answerId != requestId)
            continue;
        // A binary payload that came with the frame is attached under "binary".
        if (frame.binary) {
            (*answer)["binary"] = nlohmann::json::binary(
                std::vector<std::uint8_t>(frame.binary->constBegin(), frame.binary->constEnd()));
        }
        // A missing event reads as "*", which fails any event filter below.
        const QString answerEvent = reply::text(*answer, "event").value_or(QStringLiteral("*"));
        // An error answer for this request throws before the event filter, so it ends the wait
        // even when a different event was awaited; the request name comes from request_data when
        // present.
        if (answerEvent == QLatin1String("error")) {
            const auto requestData = reply::nested(*answer, "request_data");
            const QString requestName = requestData
                ? reply::text(*requestData, "request").value_or(QStringLiteral("unknown_request"))
                : QStringLiteral("unknown_request");
            throw FrameError::tvError(requestName, errorCode(*answer));
        }
        if (event && answerEvent != *event)
            continue;
        co_return *answer;
    }
}

QCoro::Task<nlohmann::json> ArtConnection::Impl::request(
    QString name, nlohmann::json fields, std::optional<QString> event, std::optional<std::chrono::milliseconds> limit)
{
    auto self = shared_from_this();
    co_await connect();
    const QString id = newRequestId();
    // Non-object fields are replaced by an empty object so the keys below can be set.
    if (!fields.is_object())
        fields = nlohmann::json::object();
    fields["request"] = name.toStdString();
    fields["id"] = id.toStdString();
    fields["request_id"] = id.toStdString();
    co_await emitRequest(std::move(fields));
    // The reply must carry this id and, if given, the awaited event.
    co_return co_await awaitReply(id, event, limit);
}

// Sends with a caller-chosen id and does not wait; the caller awaits the reply, and the fields are
// used as given apart from the two id keys.
QCoro::Task<> ArtConnection::Impl::requestWithTransfer(QString id, nlohmann::json fields)
{
    auto self = shared_from_this();
    co_await connect();
    fields["id"] = id.toStdString();
    fields["request_id"] = id.toStdString();
    co_await emitRequest(std::move(fields));
}

QCoro::Task<QString> ArtConnection::Impl::apiVersion()
{
    auto self = shared_from_this();
    // A copy: QCoro moves from an lvalue given to co_return.
    if (cachedApiVersion)
        co_return QString(*cachedApiVersion);
    // Tries api_version first; only a TV error answer falls back to get_api_version, and any other
    // failure propagates.
    std::optional<nlohmann::json> answer;
    try {
        answer = co_await request(QStringLiteral("api_version"), nlohmann::json::object(), {}, {});
    } catch (const FrameError& error) {
        if (error.kind() != FrameError::Kind::tvError)
            throw;
    }
    if (!answer)
        answer = co_await request(QStringLiteral("get_api_version"), nlohmann::json::object(), {}, {});
    auto version = reply::text(*answer, "version");
    if (!version)
        throw FrameError::badResponse(QStringLiteral("no version"));
    // Cached, so later calls return without contacting the TV.
    cachedApiVersion = *version;
    co_return *version;
}

// The public face: everything forwards to the shared state.

ArtConnection::ArtConnection(
    QString host, int port, QString clientName, std::optional<QString> token, LinkContext context)
    : d(std::make_shared<Impl>(std::move(host), port, std::move(clientName), std::move(token), std::move(context)))
{
}

// Closes the channel; coroutines still running keep Impl itself alive through their own
// references.
ArtConnection::~ArtConnection()
{
    d->close();
}

QString ArtConnection::host() const
{
    return d->host;
}
int ArtConnection::port() const
{
    return d->port;
}
QString ArtConnection::clientName() const
{
    return d->clientName;
}
std::optional<QString> ArtConnection::token() const
{
    return d->token;
}
void ArtConnection::setToken(std::optional<QString> token)
{
    d->token = std::move(token);
}
std::chrono::milliseconds ArtConnection::timeout() const
{
    return d->timeout;
}
// Changes later connect deadlines and the default reply wait in awaitReply.
void ArtConnection::setTimeout(std::chrono::milliseconds timeout)
{
    d->timeout = timeout;
}
std::optional<QString> ArtConnection::cachedApiVersion() const
{
    return d->cachedApiVersion;
}
bool ArtConnection::isConnected() const
{
    return d->isConnected();
}
QCoro::Task<> ArtConnection::connect()
{
    return d->connect();
}
void ArtConnection::close()
{
    d->close();
}
QCoro::Task<WSFrame> ArtConnection::waitFor(QString label, std::chrono::milliseconds limit)
{
    return d->waitFor(std::move(label), limit);
}
QCoro::Task<> ArtConnection::sendText(nlohmann::json object)
{
    return d->sendText(std::move(object));
}
QCoro::Task<> ArtConnection::sendBinary(QByteArray bytes)
{
    return d->sendBinary(std::move(bytes));
}
QCoro::Task<> ArtConnection::emitRequest(nlohmann::json fields)
{
    return d->emitRequest(std::move(fields));
}
QCoro::Task<nlohmann::json> ArtConnection::awaitReply(
    std::optional<QString> requestId, std::optional<QString> event, std::optional<std::chrono::milliseconds> timeout)
{
    return d->awaitReply(std::move(requestId), std::move(event), timeout);
}
QCoro::Task<nlohmann::json> ArtConnection::request(
    QString name, nlohmann::json fields, std::optional<QString> event, std::optional<std::chrono::milliseconds> timeout)
{
    return d->request(std::move(name), std::move(fields), std::move(event), timeout);
}
QCoro::Task<> ArtConnection::requestWithTransfer(QString id, nlohmann::json fields)
{
    return d->requestWithTransfer(std::move(id), std::move(fields));
}
QCoro::Task<QString> ArtConnection::apiVersion()
{
    return d->apiVersion();
}
QCoro::Task<bool> ArtConnection::artModeStatus()
{
    return d->artModeStatus();
}
QCoro::Task<> ArtConnection::setArtMode(bool on)
{
    return d->setArtMode(on);
}
QCoro::Task<std::vector<ArtItem>> ArtConnection::contentList(std::optional<QString> category)
{
    return d->contentList(std::move(category));
}
QCoro::Task<std::optional<ArtItem>> ArtConnection::currentArtwork()
{
    return d->currentArtwork();
}
QCoro::Task<MatteCatalog> ArtConnection::matteList()
{
    return d->matteList();
}
QCoro::Task<> ArtConnection::selectImage(QString contentId, std::optional<QString> category, bool show)
{
    return d->selectImage(std::move(contentId), std::move(category), show);
}
QCoro::Task<> ArtConnection::changeMatte(QString contentId, QString matteId, std::optional<QString> portraitMatteId)
{
    return d->changeMatte(std::move(contentId), std::move(matteId), std::move(portraitMatteId));
}
QCoro::Task<bool> ArtConnection::deleteImages(QStringList contentIds)
{
    return d->deleteImages(std::move(contentIds));
}
QCoro::Task<std::map<QString, QByteArray>> ArtConnection::thumbnails(QStringList contentIds)
{
    return d->thumbnails(std::move(contentIds));
}
QCoro::Task<> ArtConnection::setSlideshowOrRotation(qint64 minutes, bool shuffle, QString categoryId)
{
    return d->setSlideshowOrRotation(minutes, shuffle, std::move(categoryId));
}
QCoro::Task<SlideshowStatus> ArtConnection::slideshowStatus()
{
    return d->slideshowStatus();
}
QCoro::Task<SlideshowStatus> ArtConnection::setSlideshow(
    std::optional<qint64> minutes, bool shuffle, QString categoryId)
{
    return d->setSlideshow(minutes, shuffle, std::move(categoryId));
}
QCoro::Task<QString> ArtConnection::sendImage(
    QByteArray data, QString fileType, QString matteId, QString portraitMatteId, QDateTime imageDate, int retries)
{
    return d->sendImage(std::move(data), std::move(fileType), std::move(matteId), std::move(portraitMatteId),
        std::move(imageDate), retries);
}

} // namespace vantrel
