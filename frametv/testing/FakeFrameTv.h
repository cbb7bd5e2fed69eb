#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

class QSslServer;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace vantrel::testing {

class FakeFrameTv;

// One art request as the fake TV received it, and the ways to answer it.
// Copies may be kept to answer later (a reply that comes late).
class ArtExchange
{
public:
    QString request() const;
    QString requestId() const;
    const nlohmann::json& fields() const { return m_fields; }
    // For the binary upload form: the picture bytes after the header.
    const QByteArray& payload() const { return m_payload; }
    bool isOpen() const;

    // A "d2d_service_message" whose data is `data` as JSON text (or as an
    // object); the request id is added unless `data` has "request_id".
    void answer(nlohmann::json data) const;
    void answerAsObject(nlohmann::json data) const;
    void answerBinary(nlohmann::json data, const QByteArray& payload) const;
    // {"event":"error","error_code":"<code>","request_data":"<fields>"}.
    void error(qint64 code) const;
    // What the fake TV does by itself.
    void standard() const;
    // Any message on the channel.
    void sendFrame(const nlohmann::json& frame) const;
    void sendRaw(const QByteArray& bytes, bool binary) const;
    // Breaks the channel without a closing handshake.
    void drop() const;

private:
    friend class FakeFrameTv;
    QPointer<FakeFrameTv> m_tv;
    QPointer<QWebSocket> m_socket;
    nlohmann::json m_fields;
    QByteArray m_payload;
};

using ArtHandler = std::function<void(const ArtExchange&)>;

// A Samsung Frame on loopback for tests and for trying the program: the art
// and remote-control channels (secure WebSocket with a self-signed certificate
// made at start, and plain), device information over HTTP, the side socket for
// uploads and thumbnails, and an art store in memory. Tests steer it through
// `state` and per-request handlers.
class FakeFrameTv : public QObject
{
    Q_OBJECT
public:
    enum class Pairing { accept, refuse, ignore };

    // How the TV ends an upload once the picture's bytes are in: it stores the picture and
    // announces it ("image_added"), stores it and drops the channel, refuses it with an error
    // answer (nothing stored), or stores it and never says so.
    enum class UploadEnd { announce, drop, refuse, silent };

    // One app of the TV, as its REST interface and remote channel tell of it.
    struct App
    {
        QString id;
        QString name;
        bool running = false;
        bool visible = false;
        std::optional<QString> version = QStringLiteral("1.0.0");
        // Status reads a launched app stays in the background, as while it starts.
        int readsBeforeVisible = 0;
    };

    struct Picture
    {
        QString contentId;
        QString categoryId = QStringLiteral("MY-C0002");
        QString matteId = QStringLiteral("none");
        QString portraitMatteId = QStringLiteral("none");
        QString imageDate;
        int width = 3840;
        int height = 2160;
        QString fileType = QStringLiteral("jpg");
        QByteArray data;
        QByteArray thumbnail; // made from the id when empty
    };

    // What the TV is and does; change it at any time.
    struct State
    {
        Pairing pairing = Pairing::accept;
        QStringList knownTokens;
        std::vector<nlohmann::json> framesBeforeConnect;
        std::vector<QByteArray> rawFramesBeforeConnect; // text messages sent as they are, after those
        std::vector<nlohmann::json> framesBeforeReady;
        bool sendsReady = true;

        QString apiVersion = QStringLiteral("4.3.4.0");
        bool onlyOldVersionRequest = false; // refuses "api_version"
        bool artMode = true;
        std::optional<QString> currentContentId;
        QString slideshowValue = QStringLiteral("off");
        QString slideshowType = QStringLiteral("slideshow");
        QString slideshowCategory = QStringLiteral("MY-C0002");
        bool slideshowSticks = true; // false: the TV keeps reporting what it had
        bool onlyOldSlideshowRequest = false; // refuses "set_slideshow_status"
        bool sideSocketSecured = false;
        bool thumbnailsInReply = false; // one thumbnail inside the binary reply
        bool sendsEveryThumbnail = false; // also those not asked for
        bool uploadsAreTheirThumbnails = false; // an upload's own JPEG as its thumbnail, as a TV's would decode
        bool imageAddedCarriesId = true;
        bool announcesUploads = true; // false: no "image_added" after an upload
        std::deque<UploadEnd> uploadEnds; // how the next uploads end, one each; then `announcesUploads`
        std::function<void(nlohmann::json&)> editConnInfo; // rewrites the side socket's address before it is sent
        std::vector<Picture> pictures;

        nlohmann::json device;
        std::optional<std::pair<int, QByteArray>> httpAnswer; // replaces every HTTP answer on both ports
        bool httpSilent = false;

        // Installed apps; the Apple TV app and a few others at first.
        std::vector<App> apps;
        bool installedAppsAsText = true; // the inner "data" of "ed.installedApp.get" as JSON text
        bool answersAppEvents = true; // false: "ed.apps.launch" and "ed.installedApp.get" go unanswered
    };

    // What clients did, in order.
    struct Seen
    {
        struct Opening
        {
            QString path;
            QString name; // decoded from Base64 as a TV does
            std::optional<QString> token;
            bool secure = false;
        };
        std::vector<Opening> openings;
        std::vector<nlohmann::json> requests; // each art request's own fields
        std::vector<nlohmann::json> uploadHeaders; // side-socket upload headers
        std::vector<nlohmann::json> remoteMessages;
        // Every key event of the remote channel as "<Cmd> <key>", for example "Click KEY_UP".
        QStringList keys;
        struct HttpRequest
        {
            quint16 port = 0;
            QByteArray method;
            QByteArray path; // as sent, still percent-encoded
            QByteArray contentType;
            QByteArray body;
        };
        std::vector<HttpRequest> appRequests; // REST app calls and app-server launches
        QStringList issuedTokens;
        int httpRequests = 0;
        int sideConnections = 0;
    };

    explicit FakeFrameTv(QObject* parent = nullptr);
    ~FakeFrameTv() override;

    // Listens on `address`, or on the first free 127.0.0.x from .2 on.
    bool start(
        const QString& address = {}, quint16 securePort = 8002, quint16 plainPort = 8001, quint16 appPort = 8080);
    QString errorString() const { return m_error; }
    QString host() const { return m_address.toString(); }
    quint16 securePort() const;
    quint16 plainPort() const;
    quint16 appPort() const;
    App* app(const QString& id);
    // The keys clicked on the remote channel, in order.
    QStringList clickedKeys() const;

    QByteArray certificateFingerprint() const;
    // New connections get a new self-signed certificate, as after a reset.
    void replaceCertificate();
    // Speak only TLS 1.0 at the lowest security level, as older Frames do.
    void setOldTlsOnly(bool on);

    // Handlers for one art request: `onNext` answers the next one only and
    // comes first; `on` answers every one; otherwise the TV answers itself.
    void on(const QString& request, ArtHandler handler);
    void onNext(const QString& request, ArtHandler handler);

    void sendToArtClients(const nlohmann::json& frame);
    void sendToRemoteClients(const nlohmann::json& frame);
    // Drip mode, for a TV that keeps a client waiting: one event a client may skip, to every
    // client of both channels. Returns how many of them the TV has not let in yet (they are
    // waiting to connect and read it); tests call it every few seconds of their clock.
    int drip();
    // Clients connected but not let in yet.
    int waitingClients() const;
    void dropConnections();
    int artClientCount() const;

    // Adds a picture to the store and returns its content id.
    QString addPicture(Picture picture);
    const Picture* picture(const QString& contentId) const;

    State state;
    Seen seen;

signals:
    void artRequestReceived(const QString& request);
    void pictureAdded(const QString& contentId);
    void remoteMessageReceived();
    void appRequestReceived();

private:
    friend class ArtExchange;
    struct Transfer
    {
        enum class Kind { thumbnails, upload } kind;
        QString requestId;
        QString key;
        QStringList contentIds;
        QPointer<QWebSocket> channel;
        QString matteId;
        QString portraitMatteId;
        QString imageDate;
    };

    bool listenOn(const QHostAddress& address, quint16 securePort, quint16 plainPort, quint16 appPort);
    void stopListening();
    void applyCertificate();
    void onChannel(QWebSocket* socket, bool secure);
    void onArtMessage(QWebSocket* socket, const QByteArray& bytes, bool binary);
    void onRemoteMessage(QWebSocket* socket, const QString& text);
    void answerAppEvent(QWebSocket* socket, const QString& event, const nlohmann::json& data);
    void dispatch(ArtExchange exchange);
    void standardAnswer(const ArtExchange& exchange);
    void onHttpConnection(QTcpSocket* socket, bool appServer);
    QByteArray httpAnswer(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& body);
    QByteArray appAnswer(const QByteArray& method, const QByteArray& path);
    QByteArray appServerAnswer(const QByteArray& method, const QByteArray& path);
    void onSideConnection(QTcpSocket* socket);
    void sendThumbnails(QTcpSocket* socket, const Transfer& transfer);
    void receiveUpload(QTcpSocket* socket, const Transfer& transfer);
    nlohmann::json itemOf(const Picture& picture) const;
    nlohmann::json connInfo(const QString& key, bool secured) const;
    QString nextContentId();

    QHostAddress m_address;
    QString m_error;
    // Kept parsed: each parse of a certificate or key costs OpenSSL 3 a decoder search.
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::unique_ptr<QWebSocketServer> m_secureChannels;
    std::unique_ptr<QWebSocketServer> m_plainChannels;
    std::unique_ptr<QTcpServer> m_http;
    std::unique_ptr<QTcpServer> m_appServer;
    std::unique_ptr<QTcpServer> m_side;
    std::unique_ptr<QSslServer> m_secureSide;
    std::vector<QPointer<QWebSocket>> m_artClients;
    std::vector<QPointer<QWebSocket>> m_remoteClients;
    std::vector<QPointer<QWebSocket>> m_waitingClients; // not let in: no connect or no ready sent
    std::map<QString, ArtHandler> m_handlers;
    std::map<QString, std::deque<ArtHandler>> m_nextHandlers;
    std::deque<Transfer> m_transfers;
    int m_nextContentNumber = 1;
    bool m_oldTlsOnly = false;
};

} // namespace vantrel::testing
