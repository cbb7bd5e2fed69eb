#include "FakeFrameTv.h"

#include "platform/testing/SelfSignedCertificate.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUuid>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

namespace vantrel::testing {
namespace {

// onChannel accepts only these two paths and closes any other with a policy-violation code.
const QString artPath = QStringLiteral("/api/v2/channels/com.samsung.art-app");
const QString remotePath = QStringLiteral("/api/v2/channels/samsung.remote.control");

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A missing key, a non-string value or a non-object all give an empty string, so callers compare
// without further checks.
QString text(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Query items as a web server reads a form: "+" is a blank, then %-decoding.
std::map<QString, QString> formItems(const QUrl& url)
{
    std::map<QString, QString> items;
    // FullyEncoded keeps the query as sent, so "+" and %XX are still present to be decoded here in
    // form order: "a+b%2B" reads as "a b+".
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        // A repeated key keeps its last value.
        items[QString::fromUtf8(QByteArray::fromPercentEncoding(key))]
            = QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return items;
}

// Device fields are all strings, as the /api/v2/ answer returns them; a KEY_POWER click in
// onRemoteMessage flips PowerState.
nlohmann::json defaultDevice()
{
    return {
        { "FrameTVSupport", "true" },
        { "PowerState", "on" },
        { "name", "[TV] Fake Frame" },
        { "modelName", "QE55LS03BAUXXU" },
        { "id", "uuid:6a1f2b44-0c1e-4f0a-9f5e-fake00frame0" },
        { "wifiMac", "02:00:00:fa:4e:01" },
        { "type", "Samsung SmartTV" },
        { "TokenAuthSupport", "true" },
    };
}

std::vector<FakeFrameTv::App> defaultApps()
{
    FakeFrameTv::App appleTv;
    appleTv.id = QStringLiteral("3201807016597");
    appleTv.name = QStringLiteral("Apple TV");
    FakeFrameTv::App netflix;
    netflix.id = QStringLiteral("3201907018807");
    netflix.name = QStringLiteral("Netflix");
    FakeFrameTv::App youTube;
    youTube.id = QStringLiteral("111299001912");
    youTube.name = QStringLiteral("YouTube");
    // An app without a version makes appAnswer leave "version" out of its JSON.
    youTube.version = std::nullopt;
    return { appleTv, netflix, youTube };
}

QByteArray httpResponse(int status, const QByteArray& body)
{
    // Only 200, 201 and 404 get their own reason phrase; any other status, such as 501, reads
    // "Error".
    const QByteArray reason = status == 200 ? "OK" : status == 201 ? "Created" : status == 404 ? "Not Found" : "Error";
    // Connection: close with the exact Content-Length lets a client read the body to its end; the
    // handler disconnects after writing.
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray headerValue(const QByteArray& head, const QByteArray& name)
{
    // Names are compared trimmed and lower-cased, so `name` must be given in lower case; the first
    // matching line wins, and a missing header gives an empty array, which toLongLong reads as no
    // number.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

// ---- ArtExchange

QString ArtExchange::request() const
{
    return text(m_fields, "request");
}

QString ArtExchange::requestId() const
{
    const QString id = text(m_fields, "request_id");
    // Falls back to "id" when "request_id" is missing or empty, so either spelling of the request
    // id is answered.
    return id.isEmpty() ? text(m_fields, "id") : id;
}

bool ArtExchange::isOpen() const
{
    // A null socket counts as closed, so every send through such an exchange is dropped without
    // error.
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

namespace {
nlohmann::json completed(nlohmann::json data, const QString& request, const QString& id)
{
    // Fields a handler already set are kept; only a missing request_id, id or event is filled in,
    // so {"value":"on"} for request R with id 7 gains request_id "7", id "7" and event "R".
    if (!data.contains("request_id"))
        data["request_id"] = utf8(id);
    if (!data.contains("id"))
        data["id"] = utf8(id);
    if (!data.contains("event"))
        data["event"] = utf8(request);
    return data;
}
} // namespace

void ArtExchange::answer(nlohmann::json data) const
{
    // The data object travels as a JSON string inside the frame, while answerAsObject embeds it as
    // an object.
    sendFrame(
        { { "event", "d2d_service_message" }, { "data", completed(std::move(data), request(), requestId()).dump() } });
}

void ArtExchange::answerAsObject(nlohmann::json data) const
{
    sendFrame({ { "event", "d2d_service_message" }, { "data", completed(std::move(data), request(), requestId()) } });
}

void ArtExchange::answerBinary(nlohmann::json data, const QByteArray& payload) const
{
    // The same envelope as answer, sent as one binary message: the header's length as two
    // big-endian bytes, the header, then the payload; the header's size must fit those two bytes.
    const nlohmann::json frame
        = { { "event", "d2d_service_message" }, { "data", completed(std::move(data), request(), requestId()).dump() } };
    const QByteArray header = QByteArray::fromStdString(frame.dump());
    QByteArray message(2, Qt::Uninitialized);
    qToBigEndian(quint16(header.size()), message.data());
    sendRaw(message + header + payload, true);
}

void ArtExchange::error(qint64 code) const
{
    // The code goes out as text and the request's own fields as a JSON string, so code -1 gives
    // error_code "-1".
    answer(
        { { "event", "error" }, { "error_code", utf8(QString::number(code)) }, { "request_data", m_fields.dump() } });
}

void ArtExchange::standard() const
{
    // Lets a custom handler fall back to the built-in answer; an exchange made without a TV does
    // nothing.
    if (m_tv)
        m_tv->standardAnswer(*this);
}

void ArtExchange::sendFrame(const nlohmann::json& frame) const
{
    sendRaw(QByteArray::fromStdString(frame.dump()), false);
}

void ArtExchange::sendRaw(const QByteArray& bytes, bool binary) const
{
    if (!isOpen())
        return;
    if (binary)
        m_socket->sendBinaryMessage(bytes);
    else
        m_socket->sendTextMessage(QString::fromUtf8(bytes));
}

void ArtExchange::drop() const
{
    // abort() closes the channel at once without a close handshake, as a lost connection would
    // look to the client.
    if (m_socket)
        m_socket->abort();
}

// ---- FakeFrameTv

FakeFrameTv::FakeFrameTv(QObject* parent)
    : QObject(parent)
{
    // Each fake starts with the default device fields and apps; tests change them through state.
    state.device = defaultDevice();
    state.apps = defaultApps();
}

FakeFrameTv::~FakeFrameTv()
{
    // Drops art and remote channels and destroys every server before the members themselves go.
    stopListening();
}

quint16 FakeFrameTv::securePort() const
{
    // 0 means not listening; once listening the server reports its actual port, so a 0 passed to
    // start shows here as the port chosen.
    return m_secureChannels ? m_secureChannels->serverPort() : 0;
}

quint16 FakeFrameTv::plainPort() const
{
    return m_http ? m_http->serverPort() : 0;
}

quint16 FakeFrameTv::appPort() const
{
    return m_appServer ? m_appServer->serverPort() : 0;
}

FakeFrameTv::App* FakeFrameTv::app(const QString& id)
{
    for (App& app : state.apps) {
        if (app.id == id)
            return &app;
    }
    return nullptr;
}

QStringList FakeFrameTv::clickedKeys() const
{
    QStringList clicked;
    // Only "Click" entries count: a seen key "Click KEY_HOME" yields "KEY_HOME", and entries with
    // other commands are skipped.
    for (const QString& key : seen.keys) {
        if (key.startsWith(QLatin1String("Click ")))
            clicked << key.mid(6);
    }
    return clicked;
}

bool FakeFrameTv::start(const QString& address, quint16 securePort, quint16 plainPort, quint16 appPort)
{
    // A certificate is made only on the first start; replaceCertificate is what gives a new one
    // and so a new fingerprint.
    if (m_certificate.isNull())
        replaceCertificate();
    if (!address.isEmpty()) {
        QHostAddress host;
        if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol) {
            m_error = QStringLiteral("not an IPv4 address: ") + address;
            return false;
        }
        return listenOn(host, securePort, plainPort, appPort);
    }
    // Every fake TV gets a loopback address of its own, so that tests running
    // side by side can all use the TV's real ports.
    const quint32 first = QHostAddress(QStringLiteral("127.0.0.2")).toIPv4Address();
    const quint32 offset = quint32(QCoreApplication::applicationPid()) * 7919u;
    // Up to 4096 neighbouring addresses are tried, so an address another process already holds
    // moves the fake on to the next one.
    for (quint32 attempt = 0; attempt < 4096; ++attempt) {
        const QHostAddress candidate(first + (offset + attempt) % 60000u);
        if (listenOn(candidate, securePort, plainPort, appPort))
            return true;
    }
    return false;
}

bool FakeFrameTv::listenOn(const QHostAddress& address, quint16 securePort, quint16 plainPort, quint16 appPort)
{
    // Tearing down first lets start be called again; the servers are always rebuilt, never
    // listened on twice.
    stopListening();
    m_address = address;
    m_secureChannels = std::make_unique<QWebSocketServer>(QStringLiteral("Fake Frame"), QWebSocketServer::SecureMode);
    m_plainChannels = std::make_unique<QWebSocketServer>(QStringLiteral("Fake Frame"), QWebSocketServer::NonSecureMode);
    m_http = std::make_unique<QTcpServer>();
    m_appServer = std::make_unique<QTcpServer>();
    m_side = std::make_unique<QTcpServer>();
    m_secureSide = std::make_unique<QSslServer>();
    // The certificate is set before the secure servers listen, so their first handshake already
    // uses it.
    applyCertificate();

    // The plain channel server never listens: plain WebSocket upgrades arrive on m_http and are
    // handed over in onHttpConnection. The side servers take port 0, i.e. any free port, which
    // connInfo reports.
    bool ok = m_secureChannels->listen(address, securePort);
    ok = ok && m_http->listen(address, plainPort);
    ok = ok && m_appServer->listen(address, appPort);
    ok = ok && m_side->listen(address, 0);
    ok = ok && m_secureSide->listen(address, 0);
    // Any failure leaves nothing listening, so the next address in start's loop begins clean;
    // m_error names only the three fixed ports.
    if (!ok) {
        m_error = QStringLiteral("cannot listen on %1 (ports %2, %3 and %4)")
                      .arg(address.toString(), QString::number(securePort), QString::number(plainPort),
                          QString::number(appPort));
        stopListening();
        return false;
    }
    connect(m_secureChannels.get(), &QWebSocketServer::newConnection, this, [this] {
        while (auto* socket = m_secureChannels->nextPendingConnection())
            onChannel(socket, true);
    });
    connect(m_plainChannels.get(), &QWebSocketServer::newConnection, this, [this] {
        while (auto* socket = m_plainChannels->nextPendingConnection())
            onChannel(socket, false);
    });
    connect(m_http.get(), &QTcpServer::newConnection, this, [this] {
        while (auto* socket = m_http->nextPendingConnection())
            onHttpConnection(socket, false);
    });
    connect(m_appServer.get(), &QTcpServer::newConnection, this, [this] {
        while (auto* socket = m_appServer->nextPendingConnection())
            onHttpConnection(socket, true);
    });
    connect(m_side.get(), &QTcpServer::newConnection, this, [this] {
        while (auto* socket = m_side->nextPendingConnection())
            onSideConnection(socket);
    });
    // A TLS server offers a connection only once its handshake is done.
    connect(m_secureSide.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* socket = m_secureSide->nextPendingConnection())
            onSideConnection(socket);
    });
    return true;
}

void FakeFrameTv::stopListening()
{
    dropConnections();
    m_secureChannels.reset();
    m_plainChannels.reset();
    m_http.reset();
    m_appServer.reset();
    m_side.reset();
    m_secureSide.reset();
}

void FakeFrameTv::replaceCertificate()
{
    const auto made
        = korvel::testing::SelfSignedCertificate::make(m_address.isNull() ? QStringLiteral("Fake Frame") : host());
    m_certificate = made.certificate;
    m_key = made.key;
    applyCertificate();
}

void FakeFrameTv::applyCertificate()
{
    // With no certificate yet there is nothing to apply; start makes one first.
    if (m_certificate.isNull())
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate);
    configuration.setPrivateKey(m_key);
    // The fake never asks clients for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // MinProtocol and MaxProtocol both at TLSv1 limit the servers to TLS 1.0, and SECLEVEL=0 lets
    // OpenSSL negotiate it with weak ciphers.
    if (m_oldTlsOnly) {
        configuration.setProtocol(QSsl::AnyProtocol);
        configuration.setBackendConfigurationOption("MinProtocol", QByteArrayLiteral("TLSv1"));
        configuration.setBackendConfigurationOption("MaxProtocol", QByteArrayLiteral("TLSv1"));
        configuration.setBackendConfigurationOption("CipherString", QByteArrayLiteral("DEFAULT:@SECLEVEL=0"));
    }
    if (m_secureChannels)
        m_secureChannels->setSslConfiguration(configuration);
    if (m_secureSide)
        m_secureSide->setSslConfiguration(configuration);
}

void FakeFrameTv::setOldTlsOnly(bool on)
{
    m_oldTlsOnly = on;
    // Takes effect at once on both secure servers; connections already open keep the settings they
    // were made with.
    applyCertificate();
}

QByteArray FakeFrameTv::certificateFingerprint() const
{
    // The same SHA-256 over DER as the library's certificateFingerprint, so tests can compare it
    // with a stored pin.
    return QCryptographicHash::hash(m_certificate.toDer(), QCryptographicHash::Sha256);
}

void FakeFrameTv::on(const QString& request, ArtHandler handler)
{
    // Replaces any earlier handler for the request; it runs for every matching request until
    // replaced, but only after queued onNext handlers are used up.
    m_handlers[request] = std::move(handler);
}

void FakeFrameTv::onNext(const QString& request, ArtHandler handler)
{
    // Queued per request and used once each, in order, before the standing handler.
    m_nextHandlers[request].push_back(std::move(handler));
}

void FakeFrameTv::sendToArtClients(const nlohmann::json& frame)
{
    for (const auto& client : m_artClients) {
        if (client && client->state() == QAbstractSocket::ConnectedState)
            client->sendTextMessage(QString::fromStdString(frame.dump()));
    }
}

void FakeFrameTv::sendToRemoteClients(const nlohmann::json& frame)
{
    for (const auto& client : m_remoteClients) {
        if (client && client->state() == QAbstractSocket::ConnectedState)
            client->sendTextMessage(QString::fromStdString(frame.dump()));
    }
}

int FakeFrameTv::drip()
{
    sendToArtClients({ { "event", "ms.channel.clientConnect" }, { "data", nlohmann::json::object() } });
    sendToRemoteClients({ { "event", "ed.edenTV.update" }, { "data", nlohmann::json::object() } });
    // Sends one event on each open art and remote channel, then returns how many waiting clients
    // are still connected.
    return waitingClients();
}

int FakeFrameTv::waitingClients() const
{
    int waiting = 0;
    // A bool adds as 0 or 1, so only connected sockets count; closed ones stay in the list.
    for (const auto& client : m_waitingClients)
        waiting += client && client->state() == QAbstractSocket::ConnectedState;
    return waiting;
}

void FakeFrameTv::dropConnections()
{
    // onChannel adds every channel to one of these two lists before pairing, so waiting clients
    // are aborted here too.
    for (auto* list : { &m_artClients, &m_remoteClients }) {
        for (const auto& client : *list) {
            if (client)
                client->abort();
        }
        list->clear();
    }
}

int FakeFrameTv::artClientCount() const
{
    int count = 0;
    for (const auto& client : m_artClients)
        count += client && client->state() == QAbstractSocket::ConnectedState;
    return count;
}

QString FakeFrameTv::nextContentId()
{
    // Numbers are zero-padded to at least four digits: 7 gives "MY_F0007", and past 9999 the width
    // grows.
    return QStringLiteral("MY_F%1").arg(m_nextContentNumber++, 4, 10, QLatin1Char('0'));
}

QString FakeFrameTv::addPicture(Picture picture)
{
    // Empty fields are filled so each stored picture has an id and a date; an id given by the
    // caller is kept as is, with no check against other pictures.
    if (picture.contentId.isEmpty())
        picture.contentId = nextContentId();
    if (picture.imageDate.isEmpty())
        picture.imageDate = QStringLiteral("2024:03:05 07:08:09");
    const QString id = picture.contentId;
    state.pictures.push_back(std::move(picture));
    return id;
}

const FakeFrameTv::Picture* FakeFrameTv::picture(const QString& contentId) const
{
    for (const auto& picture : state.pictures) {
        if (picture.contentId == contentId)
            return &picture;
    }
    return nullptr;
}

nlohmann::json FakeFrameTv::itemOf(const Picture& picture) const
{
    // Width and height go out as numbers, every other field as a string.
    return {
        { "content_id", utf8(picture.contentId) },
        { "category_id", utf8(picture.categoryId) },
        { "matte_id", utf8(picture.matteId) },
        { "portrait_matte_id", utf8(picture.portraitMatteId) },
        { "image_date", utf8(picture.imageDate) },
        { "width", picture.width },
        { "height", picture.height },
        { "file_type", utf8(picture.fileType) },
    };
}

nlohmann::json FakeFrameTv::connInfo(const QString& key, bool secured) const
{
    nlohmann::json info = {
        { "ip", utf8(host()) },
        { "port", secured ? m_secureSide->serverPort() : m_side->serverPort() },
        { "secured", secured },
    };
    // Thumbnail transfers pass no key, so their conn_info has none; uploads carry the key that the
    // side socket expects back as secKey.
    if (!key.isEmpty())
        info["key"] = utf8(key);
    // A test hook may rewrite the info last, for example to send the client to another address.
    if (state.editConnInfo)
        state.editConnInfo(info);
    return info;
}

// ---- channels

void FakeFrameTv::onChannel(QWebSocket* socket, bool secure)
{
    // Parenting keeps the socket with the fake, and deleteLater frees it once it disconnects.
    socket->setParent(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    const QUrl url = socket->requestUrl();
    const auto items = formItems(url);
    Seen::Opening opening;
    opening.path = url.path();
    opening.secure = secure;
    // The name is Base64 in the query; a name that does not decode is recorded as empty, not
    // refused.
    if (auto name = items.find(QStringLiteral("name")); name != items.end()) {
        const auto decoded
            = QByteArray::fromBase64Encoding(name->second.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        opening.name = decoded ? QString::fromUtf8(*decoded) : QString();
    }
    if (auto token = items.find(QStringLiteral("token")); token != items.end())
        opening.token = token->second;
    // Every opening is recorded, even one to an unknown path that is closed next.
    seen.openings.push_back(opening);

    const bool art = opening.path == artPath;
    if (!art && opening.path != remotePath) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    if (art) {
        m_artClients.emplace_back(socket);
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& message) { onArtMessage(socket, message.toUtf8(), false); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray& message) { onArtMessage(socket, message, true); });
    } else {
        m_remoteClients.emplace_back(socket);
        connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& message) { onRemoteMessage(socket, message); });
    }

    auto send
        = [socket](const nlohmann::json& frame) { socket->sendTextMessage(QString::fromStdString(frame.dump())); };
    // Test-supplied frames go before ms.channel.connect, so a client meets them before its
    // connection is confirmed; raw frames go out byte for byte, valid JSON or not.
    for (const auto& frame : state.framesBeforeConnect)
        send(frame);
    for (const QByteArray& raw : state.rawFramesBeforeConnect)
        socket->sendTextMessage(QString::fromUtf8(raw));

    nlohmann::json data = { { "id", utf8(QUuid::createUuid().toString(QUuid::WithoutBraces)) },
        { "clients", nlohmann::json::array() } };
    // Only the secure port pairs; a known token connects without a prompt.
    const bool known = opening.token && state.knownTokens.contains(*opening.token);
    // Plain channels never pair and a known token skips pairing; a secure opening with an unknown
    // token under Pairing::accept gets a fresh token in the connect data, known from then on.
    if (secure && !known) {
        switch (state.pairing) {
        case Pairing::refuse:
            send({ { "event", "ms.channel.unauthorized" } });
            return;
        // The socket stays open with no reply at all, and waitingClients counts it.
        case Pairing::ignore:
            m_waitingClients.emplace_back(socket);
            return;
        case Pairing::accept: {
            // bounded(10000000, 99999999) gives 10000000 to 99999998, so the token always has
            // eight digits.
            const QString token = QString::number(QRandomGenerator::system()->bounded(10000000, 99999999));
            state.knownTokens << token;
            seen.issuedTokens << token;
            data["token"] = utf8(token);
            break;
        }
        }
    }
    send({ { "event", "ms.channel.connect" }, { "data", data } });
    // Remote channels stop at connect; only art channels get the ready frames.
    if (!art)
        return;
    for (const auto& frame : state.framesBeforeReady)
        send(frame);
    // An art client with no ready event is counted as waiting.
    if (state.sendsReady)
        send({ { "event", "ms.channel.ready" }, { "data", nlohmann::json::object() } });
    else
        m_waitingClients.emplace_back(socket);
}

void FakeFrameTv::onArtMessage(QWebSocket* socket, const QByteArray& bytes, bool binary)
{
    ArtExchange exchange;
    exchange.m_tv = this;
    exchange.m_socket = socket;
    nlohmann::json envelope;
    if (binary) {
        // Our clients' binary form: 2-byte length, envelope, picture.
        if (bytes.size() < 2)
            return;
        const qsizetype length = qFromBigEndian<quint16>(bytes.constData());
        if (2 + length > bytes.size())
            return;
        // With exceptions off, bad JSON gives a discarded value, which the is_object check below
        // turns away.
        envelope = nlohmann::json::parse(bytes.constData() + 2, bytes.constData() + 2 + length, nullptr, false);
        exchange.m_payload = bytes.mid(2 + length);
    } else {
        envelope = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    }
    if (!envelope.is_object() || text(envelope, "method") != QLatin1String("ms.channel.emit"))
        return;
    const auto params = envelope.value("params", nlohmann::json::object());
    if (text(params, "event") != QLatin1String("art_app_request"))
        return;
    const auto data = params.find("data");
    if (data == params.end())
        return;
    // The request may arrive as a JSON string or as an object; either way it becomes the fields
    // object.
    exchange.m_fields
        = data->is_string() ? nlohmann::json::parse(data->get<std::string>(), nullptr, false) : nlohmann::json(*data);
    if (!exchange.m_fields.is_object())
        return;
    // Recorded before dispatch, so a handler that reads seen.requests already finds this request.
    seen.requests.push_back(exchange.m_fields);
    const QString request = exchange.request();
    dispatch(exchange);
    // Emitted after the handler has run, so a test woken by it sees the state the request left.
    emit artRequestReceived(request);
}

void FakeFrameTv::dispatch(ArtExchange exchange)
{
    const QString request = exchange.request();
    // A queued one-time handler wins over a standing one; it is moved out of the queue before it
    // runs, so it may queue another for the same request.
    if (auto next = m_nextHandlers.find(request); next != m_nextHandlers.end() && !next->second.empty()) {
        ArtHandler handler = std::move(next->second.front());
        next->second.pop_front();
        handler(exchange);
        return;
    }
    if (auto handler = m_handlers.find(request); handler != m_handlers.end()) {
        // The handler is copied before it runs, so a handler that calls on() for the same request
        // does not destroy the function being run.
        ArtHandler copy = handler->second;
        copy(exchange);
        return;
    }
    standardAnswer(exchange);
}

void FakeFrameTv::standardAnswer(const ArtExchange& exchange)
{
    const QString request = exchange.request();
    const nlohmann::json& fields = exchange.fields();
    auto contentIds = [&]() {
        QStringList ids;
        for (const auto& entry : fields.value("content_id_list", nlohmann::json::array())) {
            if (entry.is_object())
                ids << text(entry, "content_id");
        }
        return ids;
    };
    auto findPicture = [&](const QString& id) -> Picture* {
        for (auto& picture : state.pictures) {
            if (picture.contentId == id)
                return &picture;
        }
        return nullptr;
    };

    // With onlyOldVersionRequest set, api_version fails with -1 while get_api_version still
    // answers, so a client's fallback gets exercised.
    if (request == QLatin1String("api_version")) {
        if (state.onlyOldVersionRequest)
            exchange.error(-1);
        else
            exchange.answer({ { "version", utf8(state.apiVersion) } });
    } else if (request == QLatin1String("get_api_version")) {
        exchange.answer({ { "version", utf8(state.apiVersion) } });
    } else if (request == QLatin1String("get_artmode_status")) {
        exchange.answer({ { "value", state.artMode ? "on" : "off" } });
    } else if (request == QLatin1String("set_artmode_status")) {
        state.artMode = text(fields, "value") == QLatin1String("on");
        exchange.answer({ { "value", state.artMode ? "on" : "off" } });
    } else if (request == QLatin1String("get_content_list")) {
        const QString category = text(fields, "category");
        nlohmann::json list = nlohmann::json::array();
        for (const auto& picture : state.pictures) {
            if (category.isEmpty() || picture.categoryId == category)
                list.push_back(itemOf(picture));
        }
        // The list goes out as a JSON string inside data, so the client parses twice; an empty
        // category lists every picture.
        exchange.answer({ { "content_list", list.dump() } });
    } else if (request == QLatin1String("get_current_artwork")) {
        const Picture* current = state.currentContentId ? findPicture(*state.currentContentId) : nullptr;
        // No current picture, or one since deleted, gives an empty object.
        exchange.answer(current ? itemOf(*current) : nlohmann::json::object());
    } else if (request == QLatin1String("get_matte_list")) {
        const nlohmann::json types
            = { { { "matte_type", "none" } }, { { "matte_type", "modernthin" } }, { { "matte_type", "shadowbox" } } };
        const nlohmann::json colors = { { { "color", "black" } }, { { "color", "polar" } }, { { "color", "warm" } } };
        exchange.answer({ { "matte_type_list", types.dump() }, { "matte_color_list", colors.dump() } });
    } else if (request == QLatin1String("select_image")) {
        // An unknown id answers error -1 and leaves the current picture as it was.
        if (!findPicture(text(fields, "content_id")))
            return exchange.error(-1);
        state.currentContentId = text(fields, "content_id");
        exchange.answer(nlohmann::json::object());
    } else if (request == QLatin1String("change_matte")) {
        Picture* picture = findPicture(text(fields, "content_id"));
        if (!picture)
            return exchange.error(-1);
        picture->matteId = text(fields, "matte_id");
        // portrait_matte_id changes only when sent, while matte_id is always overwritten, with
        // empty text when missing.
        if (fields.contains("portrait_matte_id"))
            picture->portraitMatteId = text(fields, "portrait_matte_id");
        exchange.answer(nlohmann::json::object());
    } else if (request == QLatin1String("delete_image_list")) {
        nlohmann::json removed = nlohmann::json::array();
        // Ids not found are skipped, so the reply lists only what was removed: asking for A and B
        // with only A stored answers [A].
        for (const QString& id : contentIds()) {
            auto it = std::find_if(state.pictures.begin(), state.pictures.end(),
                [&](const Picture& picture) { return picture.contentId == id; });
            if (it == state.pictures.end())
                continue;
            state.pictures.erase(it);
            removed.push_back({ { "content_id", utf8(id) } });
        }
        exchange.answer({ { "content_id_list", removed.dump() } });
    } else if (request == QLatin1String("get_thumbnail_list")) {
        const QStringList ids = contentIds();
        // With thumbnailsInReply and exactly one id the thumbnail comes inline as a binary reply,
        // otherwise a side-socket transfer is queued; a missing picture sends an empty payload,
        // and one without thumbnail bytes sends "thumb:" plus its id.
        if (state.thumbnailsInReply && ids.size() == 1) {
            const Picture* picture = findPicture(ids.front());
            exchange.answerBinary({ { "event", "ready_to_use" } },
                picture ? (picture->thumbnail.isEmpty() ? "thumb:" + ids.front().toUtf8() : picture->thumbnail)
                        : QByteArray());
            return;
        }
        m_transfers.push_back(
            Transfer { Transfer::Kind::thumbnails, exchange.requestId(), {}, ids, nullptr, {}, {}, {} });
        exchange.answer({ { "event", "ready_to_use" }, { "conn_info", connInfo({}, state.sideSocketSecured).dump() } });
    } else if (request == QLatin1String("send_image")) {
        // A payload in the same binary message stores the picture at once and answers image_added;
        // without one, a Transfer with a fresh key is queued and the picture comes over the side
        // socket.
        if (!exchange.payload().isEmpty()) {
            Picture picture;
            picture.contentId = nextContentId();
            picture.fileType = text(fields, "file_type").toLower();
            picture.matteId = text(fields, "matte_id");
            picture.data = exchange.payload();
            const QString id = addPicture(std::move(picture));
            exchange.answer({ { "event", "image_added" }, { "content_id", utf8(id) } });
            emit pictureAdded(id);
            return;
        }
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_transfers.push_back(Transfer { Transfer::Kind::upload, exchange.requestId(), key, {}, exchange.m_socket,
            text(fields, "matte_id"), text(fields, "portrait_matte_id"), text(fields, "image_date") });
        exchange.answer(
            { { "event", "ready_to_use" }, { "conn_info", connInfo(key, state.sideSocketSecured).dump() } });
    } else if (request == QLatin1String("get_slideshow_status")) {
        exchange.answer({ { "value", utf8(state.slideshowValue) }, { "type", utf8(state.slideshowType) },
            { "category_id", utf8(state.slideshowCategory) } });
    } else if (request == QLatin1String("set_slideshow_status")
        || request == QLatin1String("set_auto_rotation_status")) {
        // Both requests share this branch, but with onlyOldSlideshowRequest only
        // set_slideshow_status fails.
        if (request == QLatin1String("set_slideshow_status") && state.onlyOldSlideshowRequest)
            return exchange.error(-1);
        // Without slideshowSticks the set is acknowledged but not kept, so a later get returns the
        // old values.
        if (state.slideshowSticks) {
            state.slideshowValue = text(fields, "value");
            state.slideshowType = text(fields, "type");
            state.slideshowCategory = text(fields, "category_id");
        }
        exchange.answer(nlohmann::json::object());
    } else {
        // Any request not handled above answers error -1.
        exchange.error(-1);
    }
}

void FakeFrameTv::onRemoteMessage(QWebSocket* socket, const QString& message)
{
    const auto json = nlohmann::json::parse(message.toStdString(), nullptr, false);
    if (json.is_discarded())
        return;
    seen.remoteMessages.push_back(json);
    const auto params = json.value("params", nlohmann::json::object());
    const QString method = text(json, "method");
    // Each key is stored as Cmd and key joined by a blank, e.g. "Click KEY_POWER", which
    // clickedKeys reads back.
    if (method == QLatin1String("ms.remote.control") && text(params, "TypeOfRemote") == QLatin1String("SendRemoteKey"))
        seen.keys << text(params, "Cmd") + QLatin1Char(' ') + text(params, "DataOfCmd");
    if (method == QLatin1String("ms.remote.control") && text(params, "DataOfCmd") == "KEY_POWER"
        && text(params, "Cmd") == QLatin1String("Click")) {
        // Only a Click toggles power: "on" in any case becomes standby, anything else becomes on.
        const bool on = text(state.device, "PowerState").toLower() == QLatin1String("on");
        state.device["PowerState"] = on ? "standby" : "on";
    }
    if (method == QLatin1String("ms.channel.emit") && state.answersAppEvents) {
        const QString event = text(params, "event");
        if (event == QLatin1String("ed.apps.launch")) {
            // An unknown appId answers 404 and changes nothing; a known one becomes running and
            // visible.
            if (App* launched = app(text(params.value("data", nlohmann::json::object()), "appId"))) {
                launched->running = true;
                launched->visible = true;
                answerAppEvent(socket, event, 200);
            } else {
                answerAppEvent(socket, event, 404);
            }
        } else if (event == QLatin1String("ed.installedApp.get")) {
            nlohmann::json list = nlohmann::json::array();
            for (const App& installed : state.apps)
                list.push_back(
                    { { "appId", utf8(installed.id) }, { "app_type", 2 }, { "name", utf8(installed.name) } });
            const nlohmann::json inner = { { "data", list } };
            // installedAppsAsText sends the inner object as a JSON string instead of an object.
            answerAppEvent(socket, event, state.installedAppsAsText ? nlohmann::json(inner.dump()) : inner);
        }
    }
    emit remoteMessageReceived();
}

void FakeFrameTv::answerAppEvent(QWebSocket* socket, const QString& event, const nlohmann::json& data)
{
    // A closed or null socket gets nothing, without error.
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        socket->sendTextMessage(QString::fromStdString(
            nlohmann::json { { "event", utf8(event) }, { "from", "host" }, { "data", data } }.dump()));
}

// ---- HTTP on the plain port (which also carries plain WebSocket channels) and the app server

void FakeFrameTv::onHttpConnection(QTcpSocket* socket, bool appServer)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const quint16 port = socket->localPort();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, appServer, port] {
        // peek leaves the bytes in the socket so they can be handed over intact; up to 2 MiB is
        // looked at, and a head still unfinished past 64 KiB aborts.
        const QByteArray buffered = socket->peek(2 * 1024 * 1024);
        const qsizetype headEnd = buffered.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffered.size() > 64 * 1024)
                socket->abort();
            return;
        }
        const QByteArray head = buffered.left(headEnd);
        if (!appServer && head.toLower().contains("upgrade: websocket")) {
            // Leave the request in the socket for the WebSocket server to read.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            // Both handlers are removed and the parent cleared, so neither this lambda nor
            // deleteLater acts on the socket after the hand-over.
            disconnect(socket, &QTcpSocket::disconnected, socket, nullptr);
            socket->setParent(nullptr);
            m_plainChannels->handleConnection(socket);
            return;
        }
        bool sized = false;
        const qsizetype length = headerValue(head, "content-length").toLongLong(&sized);
        // A Content-Length that is negative or over 1 MiB aborts; a missing or unreadable one
        // means no body.
        if (sized && (length < 0 || length > 1024 * 1024)) {
            socket->abort();
            return;
        }
        const qsizetype bodyLength = sized ? length : 0;
        // Waits until the head, the blank line and the whole body are buffered: a 100-byte head
        // with a 20-byte body needs 100 + 4 + 20 = 124 bytes.
        if (buffered.size() < headEnd + 4 + bodyLength)
            return;
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        socket->readAll();
        ++seen.httpRequests;
        // httpSilent counts the request but never answers, leaving the client to time out.
        if (state.httpSilent)
            return;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray method = requestLine.value(0);
        const QByteArray path = requestLine.value(1);
        const QByteArray body = buffered.mid(headEnd + 4, bodyLength);
        // App requests are recorded with the local port, so tests can tell the app server from the
        // plain port.
        if (path.startsWith("/api/v2/applications/") || appServer)
            seen.appRequests.push_back({ port, method, path, headerValue(head, "content-type"), body });
        socket->write(httpAnswer(port, method, path, body));
        socket->disconnectFromHost();
        if (path.startsWith("/api/v2/applications/") || appServer)
            emit appRequestReceived();
    });
}

QByteArray FakeFrameTv::httpAnswer(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray&)
{
    // A scripted answer overrides every route, on both ports.
    if (state.httpAnswer)
        return httpResponse(state.httpAnswer->first, state.httpAnswer->second);
    // The app server's port is checked first, so any path there goes to appServerAnswer.
    if (port == appPort())
        return appServerAnswer(method, path);
    if (path.startsWith("/api/v2/applications/"))
        return appAnswer(method, path);
    if (method == "GET" && path == "/api/v2/") {
        const nlohmann::json answer = {
            { "device", state.device },
            { "id", state.device.value("id", "") },
            { "name", state.device.value("name", "") },
            { "type", "Samsung SmartTV" },
            { "uri", utf8(QStringLiteral("http://%1:%2/api/v2/").arg(host()).arg(plainPort())) },
        };
        return httpResponse(200, QByteArray::fromStdString(answer.dump()));
    }
    return httpResponse(404, R"({"error":"not found"})");
}

QByteArray FakeFrameTv::appAnswer(const QByteArray& method, const QByteArray& path)
{
    const QByteArray prefix = "/api/v2/applications/";
    const QString id = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(prefix.size())));
    App* found = app(id);
    if (!found)
        return httpResponse(404, R"({"code":404,"message":"Not found error.","status":404})");
    if (method == "GET") {
        // Each GET of a running but hidden app spends one of readsBeforeVisible and turns it
        // visible once the count is 0 or less; with 2, the third GET reports visible.
        if (found->running && !found->visible && found->readsBeforeVisible-- <= 0)
            found->visible = true;
        nlohmann::json answer = { { "id", utf8(found->id) }, { "name", utf8(found->name) },
            { "running", found->running }, { "visible", found->visible } };
        if (found->version)
            answer["version"] = utf8(*found->version);
        return httpResponse(200, QByteArray::fromStdString(answer.dump()));
    }
    if (method == "POST") {
        found->running = true;
        // A POST launches the app, shown at once only when readsBeforeVisible is 0 or less.
        found->visible = found->readsBeforeVisible <= 0;
        return httpResponse(200, "true");
    }
    if (method == "DELETE") {
        found->running = false;
        found->visible = false;
        return httpResponse(200, "true");
    }
    // Other methods answer 501 with an empty body.
    return httpResponse(501, {});
}

QByteArray FakeFrameTv::appServerAnswer(const QByteArray& method, const QByteArray& path)
{
    if (method != "POST" || !path.startsWith("/ws/apps/"))
        return httpResponse(404, {});
    const QByteArray prefix = "/ws/apps/";
    const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(prefix.size())));
    for (App& known : state.apps) {
        // The app server matches an app by name or id and answers 201, ignoring
        // readsBeforeVisible.
        if (known.name == name || known.id == name) {
            known.running = true;
            known.visible = true;
            return httpResponse(201, {});
        }
    }
    return httpResponse(404, {});
}

// ---- the side socket

void FakeFrameTv::onSideConnection(QTcpSocket* socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    ++seen.sideConnections;
    // A side connection with no queued transfer is aborted; each connection takes the oldest
    // transfer, whatever its kind.
    if (m_transfers.empty()) {
        socket->abort();
        return;
    }
    const Transfer transfer = m_transfers.front();
    m_transfers.pop_front();
    if (transfer.kind == Transfer::Kind::thumbnails)
        sendThumbnails(socket, transfer);
    else
        receiveUpload(socket, transfer);
}

void FakeFrameTv::sendThumbnails(QTcpSocket* socket, const Transfer& transfer)
{
    std::vector<const Picture*> found;
    for (const Picture& picture : state.pictures) {
        // sendsEveryThumbnail sends every stored picture, whatever ids were asked for.
        if (transfer.contentIds.contains(picture.contentId) || state.sendsEveryThumbnail)
            found.push_back(&picture);
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Picture& picture = *found[i];
        // Each record is a 4-byte big-endian header length, the JSON header, then fileLength
        // bytes; num counts from 0, so two pictures give num 0 and 1, both with total 2.
        const QByteArray bytes
            = picture.thumbnail.isEmpty() ? "thumb:" + picture.contentId.toUtf8() : picture.thumbnail;
        const nlohmann::json header = {
            { "fileID", utf8(picture.contentId) },
            { "fileType", utf8(picture.fileType) },
            { "fileLength", bytes.size() },
            { "num", int(i) },
            { "total", int(found.size()) },
        };
        const QByteArray headerText = QByteArray::fromStdString(header.dump());
        QByteArray length(4, Qt::Uninitialized);
        qToBigEndian(quint32(headerText.size()), length.data());
        socket->write(length + headerText + bytes);
    }
    // Disconnecting after the last record tells the client no more follow.
    socket->disconnectFromHost();
}

void FakeFrameTv::receiveUpload(QTcpSocket* socket, const Transfer& transfer)
{
    // The buffer is shared with the lambda so it outlives each readyRead call.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, transfer, buffer] {
        *buffer += socket->readAll();
        if (buffer->size() < 4)
            return;
        // Returns on each readyRead until the length, the header and then the whole file have
        // arrived.
        const qsizetype headerLength = qFromBigEndian<quint32>(buffer->constData());
        if (buffer->size() < 4 + headerLength)
            return;
        const auto header
            = nlohmann::json::parse(buffer->constData() + 4, buffer->constData() + 4 + headerLength, nullptr, false);
        // A header that is not an object with an integer fileLength aborts the connection.
        if (!header.is_object() || !header.contains("fileLength") || !header["fileLength"].is_number_integer()) {
            socket->abort();
            return;
        }
        const qsizetype fileLength = header["fileLength"].get<qsizetype>();
        if (buffer->size() < 4 + headerLength + fileLength)
            return;
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
        // The header is recorded even with a wrong key, but only a matching secKey stores a
        // picture.
        seen.uploadHeaders.push_back(header);
        socket->disconnectFromHost();
        if (text(header, "secKey") != transfer.key)
            return;
        // Queued uploadEnds override the default once each, in order; announcesUploads picks the
        // default.
        UploadEnd end = state.announcesUploads ? UploadEnd::announce : UploadEnd::silent;
        if (!state.uploadEnds.empty()) {
            end = state.uploadEnds.front();
            state.uploadEnds.pop_front();
        }
        const bool channelOpen = transfer.channel && transfer.channel->state() == QAbstractSocket::ConnectedState;
        // refuse stores nothing and sends error -1 on the channel that asked, when it is still
        // open.
        if (end == UploadEnd::refuse) {
            if (channelOpen) {
                const nlohmann::json data = { { "event", "error" }, { "error_code", "-1" },
                    { "request_id", utf8(transfer.requestId) }, { "id", utf8(transfer.requestId) } };
                transfer.channel->sendTextMessage(QString::fromStdString(
                    nlohmann::json { { "event", "d2d_service_message" }, { "data", data.dump() } }.dump()));
            }
            return;
        }
        Picture picture;
        picture.contentId = nextContentId();
        picture.fileType = text(header, "fileType");
        picture.matteId = transfer.matteId;
        picture.portraitMatteId = transfer.portraitMatteId;
        picture.imageDate = transfer.imageDate;
        picture.data = buffer->mid(4 + headerLength, fileLength);
        // uploadsAreTheirThumbnails makes later thumbnail requests return the uploaded bytes.
        if (state.uploadsAreTheirThumbnails)
            picture.thumbnail = picture.data;
        const QString id = addPicture(std::move(picture));
        // drop keeps the picture but aborts the channel, so no image_added is sent.
        if (end == UploadEnd::drop && channelOpen)
            transfer.channel->abort();
        if (end == UploadEnd::announce && channelOpen) {
            nlohmann::json data = { { "event", "image_added" }, { "content_id", utf8(id) } };
            // request_id is added only with imageAddedCarriesId, so image_added can be sent with
            // or without it.
            if (state.imageAddedCarriesId)
                data["request_id"] = utf8(transfer.requestId);
            transfer.channel->sendTextMessage(QString::fromStdString(
                nlohmann::json { { "event", "d2d_service_message" }, { "data", data.dump() } }.dump()));
        }
        // pictureAdded fires for every stored upload, whether it was announced, silent or dropped.
        emit pictureAdded(id);
    });
}

} // namespace vantrel::testing
