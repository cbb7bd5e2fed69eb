/*
 * Holds the state and the bodies behind ArtConnection: each public call of the wrapper has a
 * same-named coroutine here, and the Impl is a ChannelLink, which supplies the context the
 * requests use. The art requests go through request(), which connects before sending. thumbnails()
 * adds a transfer over a side socket whose address checkSideAddress vets first. sendImage has a
 * helper, uploadAttempt, for a single try.
 */
#pragma once

#include "frametv/ArtConnection.h"
#include "frametv/ChannelLink.h"
#include "frametv/FrameError.h"

namespace vantrel {

// The connection's state, shared with its running operations so that they
// can finish safely when the ArtConnection itself is gone. Each operation
// holds `self` for its whole run.
class ArtConnection::Impl : public ChannelLink
{
public:
    Impl(QString host, int port, QString clientName, std::optional<QString> token, LinkContext context);

    bool isConnected() const;
    QCoro::Task<> connect();
    QCoro::Task<WSFrame> waitFor(QString label, std::chrono::milliseconds limit);
    QCoro::Task<> sendText(nlohmann::json object);
    QCoro::Task<> sendBinary(QByteArray bytes);
    QCoro::Task<> emitRequest(nlohmann::json fields);
    QCoro::Task<nlohmann::json> awaitReply(std::optional<QString> requestId, std::optional<QString> event,
        std::optional<std::chrono::milliseconds> timeout);
    QCoro::Task<nlohmann::json> request(QString name, nlohmann::json fields, std::optional<QString> event,
        std::optional<std::chrono::milliseconds> timeout);
    QCoro::Task<> requestWithTransfer(QString id, nlohmann::json fields);
    QCoro::Task<QString> apiVersion();

    QCoro::Task<bool> artModeStatus();
    QCoro::Task<> setArtMode(bool on);
    QCoro::Task<std::vector<ArtItem>> contentList(std::optional<QString> category);
    QCoro::Task<std::optional<ArtItem>> currentArtwork();
    QCoro::Task<MatteCatalog> matteList();
    QCoro::Task<> selectImage(QString contentId, std::optional<QString> category, bool show);
    QCoro::Task<> changeMatte(QString contentId, QString matteId, std::optional<QString> portraitMatteId);
    QCoro::Task<bool> deleteImages(QStringList contentIds);
    QCoro::Task<std::map<QString, QByteArray>> thumbnails(QStringList contentIds);
    QCoro::Task<> setSlideshowOrRotation(qint64 minutes, bool shuffle, QString categoryId);
    QCoro::Task<SlideshowStatus> slideshowStatus();
    QCoro::Task<SlideshowStatus> setSlideshow(std::optional<qint64> minutes, bool shuffle, QString categoryId);
    QCoro::Task<QString> sendImage(
        QByteArray data, QString fileType, QString matteId, QString portraitMatteId, QDateTime imageDate, int retries);
    // Refuses (and logs) a side-socket address that is not the TV's.
    void checkSideAddress(const QString& address) const;
    // One upload; it takes every sendImage argument except the retry count.
    QCoro::Task<QString> uploadAttempt(
        QByteArray data, QString fileType, QString matteId, QString portraitMatteId, QDateTime imageDate);

    // The wait used when a call passes no timeout of its own; it starts at defaultTimeout, 20
    // seconds.
    std::chrono::milliseconds timeout = ArtConnection::defaultTimeout;
    // Empty until apiVersion() has read the version from the TV.
    std::optional<QString> cachedApiVersion;
};

} // namespace vantrel
