/*
 * Keeps the program's picture of one Frame TV current and carries out requests on it. Each
 * asynchronous operation takes a Watch of the service first and checks it after every await, so a
 * reply that arrives after the service is destroyed or its host has changed is dropped.
 * Art-channel work goes through runGated, which queues it on the gate, where runTimed gives it a
 * fresh connection under a watchdog. Results reach observers only through the private setters,
 * which signal only on a real change, and describeError turns every failure into one user
 * sentence.
 */
#include "FrameService.h"

#include "TessiroKorvel/frame/FrameLog.h"
#include "frametv/TransportError.h"
#include "platform/Attempt.h"

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>

#include <algorithm>

namespace korvel {

using namespace std::chrono_literals;
using vantrel::ArtConnection;
using vantrel::FrameError;

namespace {

// infoLimit bounds the HTTP device-information fetch; the others each bound one whole gated
// art-channel operation.
constexpr auto infoLimit = 8s;
constexpr auto checkLimit = 45s;
constexpr auto listLimit = 60s;
constexpr auto thumbnailLimit = 60s;
constexpr auto artModeLimit = 60s;

// A thumbnail larger than this, or one that would decode to more than 64 megapixels, is
// refused rather than decoded: the TV decides what it sends.
constexpr qsizetype maxThumbnailBytes = 16 * 1024 * 1024;
constexpr qint64 maxThumbnailPixels = 64'000'000;
// The reader's allocation limit in megabytes, sized for the pixel cap at four bytes a pixel:
// 64,000,000 × 4 = 256,000,000 bytes, divided by 1,048,576 truncates to 244, plus one gives 245.
constexpr int maxThumbnailAllocationMB = int(maxThumbnailPixels * 4 / (1024 * 1024)) + 1;

// Returns a null image for anything refused or undecodable, which loadThumbnails treats as no
// thumbnail.
QImage decodeThumbnail(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxThumbnailBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies any orientation recorded in the image file, so the thumbnail shows upright.
    reader.setAutoTransform(true);
    // The size comes from the image header before any pixel is decoded, so an oversized picture is
    // refused before its memory is allocated; a format that cannot report its size is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > maxThumbnailPixels)
        return {};
    reader.setAllocationLimit(maxThumbnailAllocationMB);
    return reader.read();
}

QDateTime now()
{
    // UTC, so the lastChecked stamps do not shift with the local time zone.
    return QDateTime::currentDateTimeUtc();
}

} // namespace

FrameService::FrameService(QString host, Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_collaborators(std::move(collaborators))
{
}

// Closes only a connection still held; one dropped by setHost already has its close queued.
FrameService::~FrameService()
{
    if (m_conn)
        m_conn->close();
}

void FrameService::setHost(const QString& host)
{
    if (host == m_host)
        return;
    m_host = host;
    // Bumping the generation makes every Watch taken earlier read as null, so operations still in
    // flight for the old host discard their replies.
    ++m_hostGeneration;
    if (auto old = std::exchange(m_conn, nullptr)) {
        // Closing runs on its own turn of the event loop; the new host does not wait for it.
        QMetaObject::invokeMethod(
            this, [old] { old->close(); }, Qt::QueuedConnection);
    }
    // hostChanged fires before the old TV's state is cleared, so its observers can still read the
    // previous values.
    emit hostChanged();
    setLink(Link::unknown());
    setInfo(std::nullopt);
    setApiVersion(std::nullopt);
    setArtModeOn(std::nullopt);
    setCurrentID(std::nullopt);
    setMyPhotos({});
    setThumbnails({});
    setLoadingPhotos(false);
}

namespace {

// Stores `value` and tells whether it differed, so observers hear only of real changes.
template <class T> bool update(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

} // namespace

void FrameService::setLink(const Link& link)
{
    if (update(m_link, link))
        emit linkChanged();
}

void FrameService::setInfo(const Info& info)
{
    if (update(m_info, info))
        emit infoChanged();
}

void FrameService::setApiVersion(const std::optional<QString>& version)
{
    if (update(m_apiVersion, version))
        emit apiVersionChanged();
}

void FrameService::setArtModeOn(std::optional<bool> on)
{
    if (update(m_artModeOn, on))
        emit artModeOnChanged();
}

void FrameService::setCurrentID(const std::optional<QString>& id)
{
    if (update(m_currentID, id))
        emit currentIDChanged();
}

void FrameService::setSlideshow(const Slideshow& slideshow)
{
    if (update(m_slideshow, slideshow))
        emit slideshowChanged();
}

void FrameService::setMyPhotos(const Photos& photos)
{
    if (update(m_myPhotos, photos))
        emit myPhotosChanged();
}

void FrameService::setThumbnails(const Thumbnails& thumbnails)
{
    if (update(m_thumbnails, thumbnails))
        emit thumbnailsChanged();
}

void FrameService::setLoadingPhotos(bool loading)
{
    if (update(m_loadingPhotos, loading))
        emit loadingPhotosChanged();
}

void FrameService::setPhotosError(const std::optional<QString>& error)
{
    if (update(m_photosError, error))
        emit photosErrorChanged();
}

void FrameService::setLastChecked(const std::optional<QDateTime>& when)
{
    if (update(m_lastChecked, when))
        emit lastCheckedChanged();
}

std::shared_ptr<ArtConnection> FrameService::connection()
{
    if (m_host.isEmpty())
        throw FrameError::connectionFailed(QStringLiteral("no TV chosen yet"));
    // A held connection for another host is replaced here, without an explicit close.
    if (m_conn && m_conn->host() == m_host)
        return m_conn;
    // The new connection starts with the token the keychain holds for this host, which is what
    // saveTokenIfChanged wrote earlier.
    m_conn = std::make_shared<ArtConnection>(
        m_host, m_collaborators.channelPort, clientName, m_collaborators.keychain->load(m_host), m_collaborators.link);
    return m_conn;
}

korvel::Timer FrameService::startWatchdog(const std::shared_ptr<Clock>& clock, std::chrono::milliseconds limit,
    const std::shared_ptr<ArtConnection>& connection)
{
    // A weak pointer, so a pending watchdog does not keep the connection alive; if the connection
    // is gone when the limit passes, the timer only logs.
    std::weak_ptr<ArtConnection> watched = connection;
    return clock->schedule(limit, [watched, limit] {
        // The limit is logged in whole seconds, truncated: a 1500 ms limit prints 1s.
        qCCritical(lcFrame, "TV operation ran past %llds; closing the art socket",
            static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(limit).count()));
        if (auto conn = watched.lock())
            conn->close();
    });
}

void FrameService::saveTokenIfChanged(vantrel::Keychain& keychain, const ArtConnection& connection)
{
    const std::optional<QString> token = connection.token();
    // A connection with no token, or an empty one, never overwrites what the keychain stores.
    if (!token || token->isEmpty())
        return;
    const std::optional<QString> stored = keychain.load(connection.host());
    // Writing only on a difference leaves the keychain untouched when the connection still holds
    // the token it was built with.
    if (stored && *stored == *token)
        return;
    keychain.save(token, connection.host()); // a failure is logged by the keychain; the operation goes on
}

QCoro::Task<> FrameService::refresh()
{
    const Watch guard(this);
    // With no host the link reads unknown and nothing is fetched; lastChecked is not stamped.
    if (m_host.isEmpty()) {
        setLink(Link::unknown());
        co_return;
    }
    setLink(Link::checking());

    Outcome<vantrel::TVDeviceInfo> fetched = co_await attempt(
        vantrel::TVDeviceInfo::fetch(m_host, infoLimit, m_collaborators.link.clock, m_collaborators.infoPort));
    if (!guard)
        co_return;
    // A TV that does not answer over HTTP is not tried on the art channel; the failure and its
    // time are recorded.
    if (fetched.failed()) {
        setLink(Link::failed(describeError(fetched.error)));
        setLastChecked(now());
        co_return;
    }
    setInfo(std::move(fetched.value));

    // The check runs inside runTimed, possibly after the service is gone or its host has changed,
    // so it captures its own copy of the Watch and tests it before each store. Failures of
    // connect, the API version or Art Mode escape and fail the whole check.
    auto check = [guard](ArtConnection& art) -> QCoro::Task<> {
        co_await art.connect();
        const QString version = co_await art.apiVersion();
        if (guard)
            guard->setApiVersion(version);
        const bool artMode = co_await art.artModeStatus();
        if (guard)
            guard->setArtModeOn(artMode);
        // The picture on show and the slideshow are details: a TV that refuses them is still checked.
        Outcome<std::optional<vantrel::ArtItem>> current = co_await attempt(art.currentArtwork());
        // Only FrameError is absorbed here; any other exception is rethrown and fails the check.
        current.rethrowUnless<FrameError>();
        if (guard)
            guard->setCurrentID(
                current.value && *current.value ? std::optional((*current.value)->contentId) : std::nullopt);
        Outcome<vantrel::SlideshowStatus> slideshow = co_await attempt(art.slideshowStatus());
        // As with the current picture, a FrameError from the slideshow request does not fail the
        // check, but other exceptions do.
        slideshow.rethrowUnless<FrameError>();
        if (guard)
            guard->setSlideshow(slideshow.value);
    };
    const Outcome<void> checked = co_await attempt(runGated(checkLimit, std::move(check)));
    if (!guard)
        co_return;
    // lastChecked is stamped whether the check succeeded or failed.
    setLink(checked.failed() ? Link::failed(describeError(checked.error)) : Link::connected());
    setLastChecked(now());
}

QCoro::Task<> FrameService::loadPhotos(bool withThumbnails)
{
    const Watch guard(this);
    setLoadingPhotos(true);
    // Cleared up front so a retry does not show a stale message while it runs.
    setPhotosError(std::nullopt);

    auto list = [](ArtConnection& art) -> QCoro::Task<Photos> {
        co_return co_await art.contentList(vantrel::ArtCategory::myPhotos);
    };
    Outcome<Photos> listed = co_await attempt(runGated(listLimit, std::move(list)));
    if (!guard)
        co_return;
    // A listing failure lands in photosError only; the link and the photos already held stay as
    // they were.
    if (listed.failed()) {
        setPhotosError(describeError(listed.error));
        setLoadingPhotos(false);
        co_return;
    }
    storePhotos(listed.take());
    // A successful listing shows that the art channel answers, so the link is marked connected.
    setLink(Link::connected());
    if (withThumbnails) {
        // Every listed ID is passed; loadThumbnails itself skips the ones already held.
        QStringList ids;
        for (const vantrel::ArtItem& item : m_myPhotos)
            ids.append(item.contentId);
        co_await loadThumbnails(ids);
        // When the guard is gone there is nothing to reset: setHost already cleared the loading
        // flag, or the service no longer exists.
        if (!guard)
            co_return;
    }
    setLoadingPhotos(false);
}

QCoro::Task<> FrameService::loadThumbnails(QStringList contentIds)
{
    const Watch guard(this);
    QStringList missing;
    // Keeps the first occurrence of each ID with no thumbnail yet, in the caller's order.
    for (const QString& id : std::as_const(contentIds)) {
        if (!m_thumbnails.contains(id) && !missing.contains(id))
            missing.append(id);
    }
    // Each batch is queued on the gate as its own timed operation under its own limit. With 19
    // missing IDs, start takes 0, 8 and 16, giving batches of 8, 8 and 3.
    for (qsizetype start = 0; start < missing.size(); start += thumbnailBatch) {
        const QStringList batch = missing.mid(start, thumbnailBatch);
        auto fetch = [batch](ArtConnection& art) -> QCoro::Task<std::map<QString, QByteArray>> {
            co_return co_await art.thumbnails(batch);
        };
        Outcome<std::map<QString, QByteArray>> answer = co_await attempt(runGated(thumbnailLimit, std::move(fetch)));
        if (!guard)
            co_return;
        // A failed batch is logged and ends the loop; thumbnails stored from earlier batches stay.
        if (answer.failed()) {
            qCCritical(lcFrame, "Thumbnails failed: %s", qUtf8Printable(describeError(answer.error)));
            co_return;
        }
        // Copied after the await, so changes made in the meantime, such as thumbnails pruned by
        // storePhotos, are kept; observers hear one change per batch.
        Thumbnails updated = m_thumbnails;
        for (const auto& [id, bytes] : *answer.value) {
            // Only what was asked for is kept: the TV does not get to add entries of its own.
            if (!batch.contains(id))
                continue;
            const QImage picture = decodeThumbnail(bytes);
            // A refused or undecodable picture removes any entry for that ID. IDs the TV left out
            // of its answer stay absent, so a later call asks for them again.
            if (picture.isNull())
                updated.erase(id);
            else
                updated[id] = picture;
        }
        setThumbnails(updated);
    }
}

QCoro::Task<> FrameService::setArtMode(bool on)
{
    const Watch guard(this);
    auto switchMode = [on](ArtConnection& art) -> QCoro::Task<> { co_await art.setArtMode(on); };
    const Outcome<void> switched = co_await attempt(runGated(artModeLimit, std::move(switchMode)));
    if (!guard)
        co_return;
    // A failure marks the link failed and leaves artModeOn alone; on success the requested state
    // is recorded without reading it back from the TV.
    if (switched.failed())
        setLink(Link::failed(describeError(switched.error)));
    else
        setArtModeOn(on);
}

QCoro::Task<vantrel::TVDeviceInfo> FrameService::deviceInfo(std::chrono::milliseconds limit)
{
    // Goes straight to the HTTP endpoint, outside the gate, so it can run while an art-channel
    // operation is under way.
    if (m_host.isEmpty())
        throw FrameError::connectionFailed(QStringLiteral("no TV chosen yet"));
    co_return co_await vantrel::TVDeviceInfo::fetch(
        m_host, limit, m_collaborators.link.clock, m_collaborators.infoPort);
}

bool FrameService::forgetTv()
{
    // No host means no TV to forget, which counts as success.
    if (m_host.isEmpty())
        return true;
    // Unlike setHost, which queues the close, this closes at once, before the tokens are removed.
    if (auto old = std::exchange(m_conn, nullptr))
        old->close();
    bool forgotten = !m_collaborators.keychain->save(std::nullopt, m_host);
    // The call sits left of && so the remote-control token is removed whatever the first removal
    // returned.
    forgotten = !m_collaborators.keychain->save(std::nullopt, QStringLiteral("remote:") + m_host) && forgotten;
    // A link context without a pin store skips this step.
    if (m_collaborators.link.pins && !m_collaborators.link.pins->forget(m_host)) {
        qCWarning(lcFrame, "Could not forget the certificate pin of a TV");
        forgotten = false;
    }
    return forgotten;
}

QCoro::Task<QString> FrameService::upload(QByteArray jpeg, std::chrono::milliseconds limit)
{
    // The operation owns the JPEG while it waits on the gate. The picture is dated in local time,
    // unlike the UTC stamps of lastChecked.
    auto send = [jpeg = std::move(jpeg)](ArtConnection& art) -> QCoro::Task<QString> {
        co_return co_await art.sendImage(jpeg, QStringLiteral("jpg"), QStringLiteral("none"), QStringLiteral("none"),
            QDateTime::currentDateTime(), 0);
    };
    // No Watch here: failures, including notConnected once the service is gone, reach the caller
    // as exceptions.
    co_return co_await runGated(limit, std::move(send));
}

FrameService::Photos FrameService::inMyPhotosOrder(Photos items)
{
    // Newest first by the TV's date text; undated pictures last; equal dates by content id, descending.
    std::stable_sort(items.begin(), items.end(), [](const vantrel::ArtItem& a, const vantrel::ArtItem& b) {
        // An undated item compares as empty text, which is lowest and so sorts last in the
        // descending order; an item whose date text is empty sorts with them.
        const QString dateA = a.imageDate.value_or(QString());
        const QString dateB = b.imageDate.value_or(QString());
        if (dateA != dateB)
            return dateA > dateB;
        // Equal dates, or both undated, fall back to the content ID: IDs b and a with the same
        // date come out as b, then a.
        return a.contentId > b.contentId;
    });
    return items;
}

void FrameService::dropThumbnailsNotIn(const Photos& items)
{
    // Rebuilt from the listed items, so thumbnails of pictures no longer listed are released.
    Thumbnails kept;
    for (const vantrel::ArtItem& item : items) {
        auto it = m_thumbnails.find(item.contentId);
        if (it != m_thumbnails.end())
            kept.insert(*it);
    }
    setThumbnails(kept);
}

void FrameService::storePhotos(Photos items)
{
    // The order matters: the thumbnails are pruned against m_myPhotos after it has been replaced.
    setMyPhotos(inMyPhotosOrder(std::move(items)));
    dropThumbnailsNotIn(m_myPhotos);
}

void FrameService::recordArtState(std::optional<bool> artModeOn, std::optional<QString> currentID)
{
    // Only values the pipeline reported overwrite; an absent one keeps the last known value. The
    // link is marked connected and stamped either way.
    if (artModeOn)
        setArtModeOn(artModeOn);
    if (currentID)
        setCurrentID(currentID);
    setLink(Link::connected());
    setLastChecked(now());
}

void FrameService::recordSlideshow(const vantrel::SlideshowStatus& slideshow)
{
    setSlideshow(slideshow);
}

QString FrameService::describeError(const FrameError& error)
{
    // Two kinds get a fixed sentence promising a retry; every other kind passes the TV's own
    // description through.
    switch (error.kind()) {
    case FrameError::Kind::interrupted:
        return QStringLiteral("the TV stopped answering partway through; Korvel will try again.");
    case FrameError::Kind::channelTimeout:
        return QStringLiteral("the TV's art service isn't answering right now (it can pause while the TV is "
                              "busy with an app). Korvel will try again.");
    case FrameError::Kind::connectionFailed:
    case FrameError::Kind::timeout:
    case FrameError::Kind::tvError:
    case FrameError::Kind::badResponse:
    case FrameError::Kind::unsupported:
    case FrameError::Kind::notConnected:
    case FrameError::Kind::unauthorized:
        return error.description();
    }
    // Reached only for a kind value outside the listed enumerators.
    return error.description();
}

QString FrameService::describeError(const std::exception& error)
{
    // FrameError is tested first. A TransportError is mapped by kind to a reachability sentence,
    // and kind other passes its own text; any other exception falls back to what().
    if (const auto* frame = dynamic_cast<const FrameError*>(&error))
        return describeError(*frame);
    if (const auto* transport = dynamic_cast<const vantrel::TransportError*>(&error)) {
        switch (transport->kind()) {
        case vantrel::TransportError::Kind::timedOut:
            return QStringLiteral("the TV didn't answer (is it on and on this network?)");
        case vantrel::TransportError::Kind::cannotConnectToHost:
        case vantrel::TransportError::Kind::networkConnectionLost:
        case vantrel::TransportError::Kind::cannotFindHost:
            return QStringLiteral("couldn't reach the TV (is it on and on this network?)");
        case vantrel::TransportError::Kind::other:
            return transport->text();
        }
    }
    return QString::fromUtf8(error.what());
}

QString FrameService::describeError(const std::exception_ptr& error)
{
    try {
        // Rethrowing recovers the exception's type so the std::exception overload can dispatch on
        // it; an exception not derived from std::exception gets a generic text.
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return describeError(known);
    } catch (...) {
        // Only standard exceptions are thrown here; anything else is a fault worth seeing in the log.
        return QStringLiteral("unknown error");
    }
}

} // namespace korvel
