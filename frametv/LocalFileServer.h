#pragma once

#include "frametv/NetworkInterface.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <deque>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace vantrel {

// A small HTTP server that hands byte buffers held in memory to devices on the local network
// (a TV's player) under short-lived URLs. It listens on this machine's chosen local IPv4
// address only, answers GET and HEAD with single byte ranges, and closes every connection after
// one answer. The last `maxFiles` buffers stay registered.
//
// The listener and every connection live on the object's thread, which must run its event
// loop; start() and serve() may be called from any thread. A connection that does not send its
// request within `headLimit`, or whose answer makes no progress for `idleLimit`, is closed.
class LocalFileServer : public QObject
{
    Q_OBJECT
public:
    struct Environment
    {
        NetworkEnvironment network;
        std::shared_ptr<korvel::Clock> clock = korvel::systemClock();
    };

    static constexpr int maxFiles = 8;
    static constexpr qsizetype maxHeadSize = 64000;
    static constexpr int maxConnections = 256;
    static constexpr std::chrono::milliseconds headLimit { 10000 };
    static constexpr std::chrono::milliseconds idleLimit { 30000 };

    // On this machine's network, with the system clock.
    LocalFileServer();
    explicit LocalFileServer(Environment environment, QObject* parent = nullptr);
    ~LocalFileServer() override;

    // The process's one server for the library's users, made on first use on the main thread.
    static LocalFileServer& shared();

    // Makes sure a listener runs on the current local IPv4 address. Throws
    // FrameError::connectionFailed("no Wi-Fi address") or ("file server did not start").
    void start();
    // Starts the server, registers `content` and returns its URL. An extension other than up to
    // 16 letters and digits, or a content type holding a line break, throws FrameError::unsupported.
    QUrl serve(QByteArray content, QString extension, QString contentType);
    // The listening port; 0 before the first start.
    quint16 port() const;

    struct File
    {
        QByteArray content;
        QByteArray contentType;
    };
    // What is sent for one request: the head, then `length` bytes of `content` from `offset`.
    struct Response
    {
        QByteArray head;
        QByteArray content;
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    // The answer to a request head (the bytes before the blank line) given the registered files.
    static Response respond(QByteArrayView head, const std::map<QString, File>& files);

private:
    struct Connection;

    void startHere();
    void accept();
    void readHead(QTcpSocket* socket);
    void sendMore(QTcpSocket* socket);
    void drop(QTcpSocket* socket);

    const Environment m_environment;
    std::unique_ptr<QTcpServer> m_listener; // owner thread only
    std::map<QTcpSocket*, std::unique_ptr<Connection>> m_connections; // owner thread only

    mutable QMutex m_lock; // guards what follows
    std::map<QString, File> m_files;
    std::deque<QString> m_order; // names, oldest first
    QString m_address;
    quint16 m_port = 0;
};

} // namespace vantrel
