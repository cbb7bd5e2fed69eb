#pragma once

#include "TessiroKorvel/frame/SerialGate.h"
#include "frametv/ArtConnection.h"
#include "frametv/ArtItem.h"
#include "frametv/FrameError.h"
#include "frametv/Keychain.h"
#include "frametv/LinkContext.h"
#include "frametv/SlideshowStatus.h"
#include "frametv/TVDeviceInfo.h"
#include "platform/Attempt.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace korvel {

// The program's view of one Frame TV: link state, device information, Art Mode, the picture on
// show, slideshow and My Photos with thumbnails. Every operation on the TV's art channel runs
// through the service's gate, one at a time, under a time limit. Main thread only; the
// asynchronous operations never throw, their failures end up in the properties or the log.
class FrameService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString host READ host NOTIFY hostChanged)
    Q_PROPERTY(Link link READ link NOTIFY linkChanged)
    Q_PROPERTY(Info info READ info NOTIFY infoChanged)
    Q_PROPERTY(OptionalText apiVersion READ apiVersion NOTIFY apiVersionChanged)
    Q_PROPERTY(OptionalBool artModeOn READ artModeOn NOTIFY artModeOnChanged)
    Q_PROPERTY(OptionalText currentID READ currentID NOTIFY currentIDChanged)
    Q_PROPERTY(Slideshow slideshow READ slideshow NOTIFY slideshowChanged)
    Q_PROPERTY(Photos myPhotos READ myPhotos NOTIFY myPhotosChanged)
    Q_PROPERTY(Thumbnails thumbnails READ thumbnails NOTIFY thumbnailsChanged)
    Q_PROPERTY(bool loadingPhotos READ loadingPhotos NOTIFY loadingPhotosChanged)
    Q_PROPERTY(OptionalText photosError READ photosError NOTIFY photosErrorChanged)
    Q_PROPERTY(OptionalDate lastChecked READ lastChecked NOTIFY lastCheckedChanged)
public:
    struct Link
    {
        enum class Kind { failed, unknown, checking, connected };
        Kind kind = Kind::unknown;
        QString message; // the user text of a failure

        static Link failed(QString message) { return Link { Kind::failed, std::move(message) }; }
        static Link unknown() { return Link { Kind::unknown, {} }; }
        static Link checking() { return Link { Kind::checking, {} }; }
        static Link connected() { return Link { Kind::connected, {} }; }
        bool operator==(const Link&) const = default;
    };

    using Photos = std::vector<vantrel::ArtItem>;
    using Thumbnails = std::map<QString, QImage>;
    using Info = std::optional<vantrel::TVDeviceInfo>;
    using Slideshow = std::optional<vantrel::SlideshowStatus>;
    using OptionalText = std::optional<QString>;
    using OptionalBool = std::optional<bool>;
    using OptionalDate = std::optional<QDateTime>;

    // How the service reaches the TV and where it keeps the TV's token.
    struct Collaborators
    {
        std::shared_ptr<vantrel::Keychain> keychain;
        vantrel::LinkContext link;
        int channelPort = vantrel::ArtConnection::securePort;
        int infoPort = vantrel::TVDeviceInfo::defaultPort;
    };

    static inline const QString clientName = QStringLiteral("Tessiro Korvel");
    static constexpr int thumbnailBatch = 8;

    FrameService(QString host, Collaborators collaborators, QObject* parent = nullptr);
    ~FrameService() override;

    QString host() const { return m_host; }
    // Another host drops the held connection and clears what was known of the old TV.
    void setHost(const QString& host);
    Link link() const { return m_link; }
    Info info() const { return m_info; }
    std::optional<QString> apiVersion() const { return m_apiVersion; }
    std::optional<bool> artModeOn() const { return m_artModeOn; }
    std::optional<QString> currentID() const { return m_currentID; }
    Slideshow slideshow() const { return m_slideshow; }
    const Photos& myPhotos() const { return m_myPhotos; }
    const Thumbnails& thumbnails() const { return m_thumbnails; }
    bool loadingPhotos() const { return m_loadingPhotos; }
    std::optional<QString> photosError() const { return m_photosError; }
    std::optional<QDateTime> lastChecked() const { return m_lastChecked; }

    SerialGate& gate() { return m_gate; }

    // Checks the TV: device information over HTTP, then through the gate the art API version,
    // Art Mode, the picture on show and the slideshow.
    QCoro::Task<> refresh();
    // Lists My Photos through the gate and, when asked, fetches the missing thumbnails.
    QCoro::Task<> loadPhotos(bool withThumbnails);
    // Fetches the thumbnails not held yet, in batches of eight, each its own gated operation.
    QCoro::Task<> loadThumbnails(QStringList contentIds);
    QCoro::Task<> setArtMode(bool on);
    // Asks the TV for its device information within `limit`, as a check that it answers.
    // Throws what failed; changes nothing.
    QCoro::Task<vantrel::TVDeviceInfo> deviceInfo(std::chrono::milliseconds limit);
    // Puts one JPEG into the TV's art store through the gate, as one timed operation of `limit`
    // (a single attempt, dated now, no matte), and returns its content id. Throws what failed.
    QCoro::Task<QString> upload(QByteArray jpeg, std::chrono::milliseconds limit);
    // Forgets the TV at the current host: its art and remote-control tokens and its certificate
    // pin go together, so that a TV added again pairs and pins afresh. False when something
    // could not be removed (the reason is logged).
    bool forgetTv();
    // What the update pipeline learned of the TV.
    void storePhotos(Photos items);
    void recordArtState(std::optional<bool> artModeOn, std::optional<QString> currentID);
    // The slideshow a TV reported after the program set it.
    void recordSlideshow(const vantrel::SlideshowStatus& slideshow);

    // The user sentence for any failure of a TV operation.
    static QString describeError(const std::exception& error);
    static QString describeError(const std::exception_ptr& error);
    static QString describeError(const vantrel::FrameError& error);

    // The art connection for the current host; throws FrameError when no TV is chosen.
    std::shared_ptr<vantrel::ArtConnection> connection();

    // Runs `operation` (a callable taking the ArtConnection& and returning a QCoro::Task) on a
    // freshly closed socket under `limit`: a watchdog closes the socket when it overruns; a
    // token the TV issued is saved; the socket is closed again. Callers queue it on the gate.
    template <class Operation>
    auto runTimed(std::chrono::milliseconds limit, Operation operation)
        -> std::invoke_result_t<Operation&, vantrel::ArtConnection&>;

    // `runTimed` queued on the gate; fails with FrameError::notConnected when the service is gone
    // by the time the gate reaches it.
    template <class Operation>
    auto runGated(std::chrono::milliseconds limit, Operation operation)
        -> std::invoke_result_t<Operation&, vantrel::ArtConnection&>;

    // Saves the connection's token under its host when it differs from the stored one.
    static void saveTokenIfChanged(vantrel::Keychain& keychain, const vantrel::ArtConnection& connection);

signals:
    void hostChanged();
    void linkChanged();
    void infoChanged();
    void apiVersionChanged();
    void artModeOnChanged();
    void currentIDChanged();
    void slideshowChanged();
    void myPhotosChanged();
    void thumbnailsChanged();
    void loadingPhotosChanged();
    void photosErrorChanged();
    void lastCheckedChanged();

private:
    // The service while it still looks at the TV an operation started with; null once the
    // service is gone or its host has changed, so that no late reply lands on another TV.
    class Watch
    {
    public:
        explicit Watch(FrameService* service)
            : m_service(service)
            , m_generation(service->m_hostGeneration)
        {
        }
        FrameService* get() const
        {
            return m_service && m_service->m_hostGeneration == m_generation ? m_service.data() : nullptr;
        }
        explicit operator bool() const { return get() != nullptr; }
        FrameService* operator->() const { return get(); }

    private:
        QPointer<FrameService> m_service;
        quint64 m_generation;
    };

    // Only the service changes what it knows of the TV.
    void setLink(const Link& link);
    void setInfo(const Info& info);
    void setApiVersion(const std::optional<QString>& version);
    void setArtModeOn(std::optional<bool> on);
    void setCurrentID(const std::optional<QString>& id);
    void setSlideshow(const Slideshow& slideshow);
    void setMyPhotos(const Photos& photos);
    void setThumbnails(const Thumbnails& thumbnails);
    void setLoadingPhotos(bool loading);
    void setPhotosError(const std::optional<QString>& error);
    void setLastChecked(const std::optional<QDateTime>& when);

    static Photos inMyPhotosOrder(Photos items);
    void dropThumbnailsNotIn(const Photos& items);
    static korvel::Timer startWatchdog(const std::shared_ptr<Clock>& clock, std::chrono::milliseconds limit,
        const std::shared_ptr<vantrel::ArtConnection>& connection);

    QString m_host;
    quint64 m_hostGeneration = 0; // counts host changes
    Link m_link;
    Info m_info;
    std::optional<QString> m_apiVersion;
    std::optional<bool> m_artModeOn;
    std::optional<QString> m_currentID;
    Slideshow m_slideshow;
    Photos m_myPhotos;
    Thumbnails m_thumbnails;
    bool m_loadingPhotos = false;
    std::optional<QString> m_photosError;
    std::optional<QDateTime> m_lastChecked;

    Collaborators m_collaborators;
    std::shared_ptr<vantrel::ArtConnection> m_conn;
    SerialGate m_gate;
};

template <class Operation>
auto FrameService::runTimed(std::chrono::milliseconds limit, Operation operation)
    -> std::invoke_result_t<Operation&, vantrel::ArtConnection&>
{
    const std::shared_ptr<vantrel::ArtConnection> conn = connection(); // throws before anything starts
    const std::shared_ptr<vantrel::Keychain> keychain = m_collaborators.keychain;
    conn->close();
    korvel::Timer watchdog = startWatchdog(m_collaborators.link.clock, limit, conn);
    // From here on only the connection and the keychain are used: the service may be gone.
    auto outcome = co_await korvel::attempt(operation(*conn));
    // Whatever the outcome: keep a changed token, close, stop the watchdog, then report.
    saveTokenIfChanged(*keychain, *conn);
    conn->close();
    watchdog.cancel();
    using Result = typename decltype(operation(*conn))::value_type;
    if constexpr (std::is_void_v<Result>)
        outcome.take();
    else
        co_return outcome.take();
}

// Not a coroutine: GCC 12 mis-destroys lambdas written inside a co_await expression, so callers
// build their operation as a named lambda and hand it over here.
template <class Operation>
auto FrameService::runGated(std::chrono::milliseconds limit, Operation operation)
    -> std::invoke_result_t<Operation&, vantrel::ArtConnection&>
{
    QPointer<FrameService> guard(this);
    auto queued = [guard, limit, operation = std::move(operation)]() {
        if (!guard)
            throw vantrel::FrameError::notConnected();
        return guard->runTimed(limit, operation);
    };
    return m_gate.run(std::move(queued));
}

} // namespace korvel
