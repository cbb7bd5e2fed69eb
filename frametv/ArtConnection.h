#pragma once

#include "frametv/ArtItem.h"
#include "frametv/LinkContext.h"
#include "frametv/SlideshowStatus.h"
#include "frametv/WSFrame.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace vantrel {

// The client of one Frame's art-mode channel. Operations run on the main
// thread and interleave only at their waits; callers run one request at a
// time on a connection (a waiting request drops every message that is not its
// reply). Every failure is a FrameError unless noted. close() may come at any
// time and makes a pending wait fail; destroying the object closes it.
class ArtConnection
{
public:
    static constexpr int securePort = 8002;

    // Replies and each frame of the ready phase wait this long by default.
    static constexpr std::chrono::milliseconds defaultTimeout { 20000 };

    // The context must hold a pin store (FrameError otherwise).
    ArtConnection(QString host, int port, QString clientName, std::optional<QString> token, LinkContext context);
    ~ArtConnection();
    ArtConnection(const ArtConnection&) = delete;
    ArtConnection& operator=(const ArtConnection&) = delete;

    QString host() const;
    int port() const;
    QString clientName() const;
    // The pairing token; replaced when the TV issues one, also on a failed connect.
    std::optional<QString> token() const;
    void setToken(std::optional<QString> token);
    std::chrono::milliseconds timeout() const;
    void setTimeout(std::chrono::milliseconds timeout);
    // The art API version once learnt; kept across closes.
    std::optional<QString> cachedApiVersion() const;
    // True as soon as connect() has made the socket, before the TV answers;
    // false again once either side has closed it.
    bool isConnected() const;

    // Opens and pairs the channel; returns at once when a socket is held.
    QCoro::Task<> connect();
    // Closes with code 1000; does nothing when closed.
    void close();

    // The next message within `limit`; `label` names it in the time-out error.
    QCoro::Task<WSFrame> waitFor(QString label, std::chrono::milliseconds limit);
    QCoro::Task<> sendText(nlohmann::json object);
    QCoro::Task<> sendBinary(QByteArray bytes);
    // Sends one art request envelope around `fields` without waiting.
    QCoro::Task<> emitRequest(nlohmann::json fields);
    // The "data" of the first answer with this id (any id when none) and event
    // (any when none); an "error" answer fails with FrameError::tvError.
    QCoro::Task<nlohmann::json> awaitReply(std::optional<QString> requestId, std::optional<QString> event = {},
        std::optional<std::chrono::milliseconds> timeout = {});
    // Connects, sends the art request `name` with a fresh id and awaits its answer.
    QCoro::Task<nlohmann::json> request(QString name, nlohmann::json fields = nlohmann::json::object(),
        std::optional<QString> event = {}, std::optional<std::chrono::milliseconds> timeout = {});
    // Connects and sends `fields` (holding "request") under the given id,
    // without waiting; the caller awaits the answer.
    QCoro::Task<> requestWithTransfer(QString id, nlohmann::json fields);
    QCoro::Task<QString> apiVersion();

    // Art store and Art Mode.
    QCoro::Task<bool> artModeStatus();
    QCoro::Task<> setArtMode(bool on);
    QCoro::Task<std::vector<ArtItem>> contentList(std::optional<QString> category = {});
    QCoro::Task<std::optional<ArtItem>> currentArtwork();
    QCoro::Task<MatteCatalog> matteList();
    QCoro::Task<> selectImage(QString contentId, std::optional<QString> category, bool show);
    QCoro::Task<> changeMatte(QString contentId, QString matteId, std::optional<QString> portraitMatteId = {});
    // True when the TV confirmed exactly these ids, in this order.
    QCoro::Task<bool> deleteImages(QStringList contentIds);
    // Thumbnail bytes by content id, fetched over the side socket.
    QCoro::Task<std::map<QString, QByteArray>> thumbnails(QStringList contentIds);
    // The older setter: no checks, falls back to the auto-rotation request.
    QCoro::Task<> setSlideshowOrRotation(qint64 minutes, bool shuffle, QString categoryId);

    // Slideshow.
    QCoro::Task<SlideshowStatus> slideshowStatus();
    // Sets and reads back; none as minutes switches the slideshow off.
    QCoro::Task<SlideshowStatus> setSlideshow(std::optional<qint64> minutes, bool shuffle, QString categoryId);

    // Puts one picture into the art store and returns its content id.
    QCoro::Task<QString> sendImage(QByteArray data, QString fileType, QString matteId, QString portraitMatteId,
        QDateTime imageDate, int retries = 0);

    class Impl;

private:
    std::shared_ptr<Impl> d;
};

// A fresh request id: a random UUID, lower-case.
QString newRequestId();

} // namespace vantrel
