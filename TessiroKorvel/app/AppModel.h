#pragma once

// First, so that moc reads QCoro's guarded view of <coroutine> rather than <concepts> itself.
#include <qcoro/qcorotask.h>

#include "TessiroKorvel/app/ActivityLine.h"
#include "TessiroKorvel/app/AppleTVLink.h"
#include "TessiroKorvel/app/CalendarService.h"
#include "TessiroKorvel/app/CardDrawing.h"
#include "TessiroKorvel/app/DrawnCard.h"
#include "TessiroKorvel/app/PushError.h"
#include "TessiroKorvel/app/UpdateRunner.h"
#include "TessiroKorvel/app/UploadPacing.h"
#include "TessiroKorvel/frame/FrameFinder.h"
#include "TessiroKorvel/frame/FrameService.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/DashState.h"
#include "TessiroKorvel/model/Timetable.h"
#include "TessiroKorvel/model/WeatherReport.h"
#include "frametv/FramePower.h"
#include "frametv/Keychain.h"
#include "frametv/LinkContext.h"
#include "frametv/PinStore.h"
#include "frametv/TVDiscovery.h"
#include "platform/CancelToken.h"
#include "platform/Clock.h"
#include "platform/KeyValueStore.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"
#include "platform/SupportFolder.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvel {

// A number of minutes as the program's sentences say it: "hour", "day", "45 min".
QString minutesText(int minutes);

// The program's heart: it owns the settings and the push bookkeeping, one Frame service per
// Frame screen, the activity log and the last drawn cards, runs the 20-second scheduler that
// keeps every screen on its timetable, and carries out what the tray panel, the settings
// window, the Home app bridge and the command line ask of it.
//
// Main thread only. One model is made by the program's entry point and handed by reference
// to whoever needs it. Its asynchronous operations may outlive it: each checks after every
// wait that the model is still there, and destroying the model stops its loops and waits.
// Two runs never overlap: the scheduler tick, an update run, a one-screen update and a
// channel switch each hold `pushing` for their whole duration and refuse to start while it
// is held.
class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(korvel::DashSettings settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(korvel::DashState state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(Frames frames READ frames NOTIFY framesChanged)
    Q_PROPERTY(OptionalWeather weather READ weather WRITE setWeather NOTIFY weatherChanged)
    Q_PROPERTY(bool pushing READ pushing NOTIFY pushingChanged)
    Q_PROPERTY(QString pushStep READ pushStep WRITE setPushStep NOTIFY pushStepChanged)
    Q_PROPERTY(Activity activity READ activity NOTIFY activityChanged)
    Q_PROPERTY(Cards previews READ previews WRITE setPreviews NOTIFY previewsChanged)
    Q_PROPERTY(Thumbnails thumbnails READ thumbnails WRITE setThumbnails NOTIFY thumbnailsChanged)
    Q_PROPERTY(QStringList previewNotes READ previewNotes WRITE setPreviewNotes NOTIFY previewNotesChanged)
    Q_PROPERTY(bool renderingPreviews READ renderingPreviews NOTIFY renderingPreviewsChanged)
    Q_PROPERTY(qint64 accessEpoch READ accessEpoch NOTIFY accessEpochChanged)
    Q_PROPERTY(korvel::UploadPacing pacing READ pacing NOTIFY pacingChanged)
public:
    using Frames = std::map<QUuid, FrameService*>;
    using OptionalWeather = std::optional<WeatherReport>;
    using Activity = std::vector<ActivityLine>;
    using Cards = std::vector<DrawnCard>;
    using Thumbnails = std::map<QUuid, QImage>;
    using CardKinds = std::optional<std::vector<CardKind>>;

    // What the model works with, made by the program's entry point (or a test).
    struct Collaborators
    {
        std::shared_ptr<Clock> clock = systemClock(); // timers, pauses and time limits
        std::function<Moment()> now = [] { return Moment::now(); }; // the wall clock
        LocalCalendar calendar; // the user's time zone and locale
        std::shared_ptr<KeyValueStore> defaults; // the user defaults holding the settings document
        std::optional<SupportFolder> supportFolder; // "state.json" and "LastPush". Required.
        bool testCopy = false; // a test copy leaves Frame TVs alone and starts no services
        // The TVs' certificate pins, shared by every Frame service and the power sequences;
        // none: the "known-tvs" file of the support folder.
        std::shared_ptr<vantrel::PinStore> pins;
        // A Frame service for a host (possibly empty), reaching it through `link`; none: one
        // on the TV's standard ports with `keychain`.
        std::function<std::unique_ptr<FrameService>(const QString& host, const vantrel::LinkContext& link)>
            makeFrameService;
        // Where wake and standby reach the TVs; its link is the model's.
        vantrel::FramePower::Environment power;
        std::shared_ptr<vantrel::Keychain> keychain; // the TVs' art and remote-control tokens
        vantrel::TVDiscovery::Environment discovery;
        std::shared_ptr<AppleTVLink> appleTV; // none: Apple TV screens cannot be reached yet
        std::shared_ptr<CalendarService> calendars; // none: nothing to read
        // The update pipeline, made once the model exists. Required.
        std::function<std::unique_ptr<UpdateRunner>(AppModel&)> makeUpdateRunner;
        // The photo server's key saved for an address.
        std::function<std::optional<QString>(const QString& server)> immichKey;
        // Whether the Pictures folder, which stands for the photo library, can be read.
        std::function<bool()> picturesReadable;
        CardRendererFunction renderer; // none: the card renderer
        std::function<void(const QString& line)> print; // standard output, for `echo`
    };

    // The drawing of one set of cards kept during a tick, by `renderCacheKey`.
    struct CachedRender
    {
        DashSnapshot snapshot;
        std::vector<DrawnCard> cards;
    };

    static constexpr int activityLimit = 200;
    static constexpr std::chrono::seconds tickPause { 20 };
    static constexpr std::chrono::seconds failedSwitchWait { 120 };
    static constexpr int shortestRefreshMinutes = 5;
    static constexpr std::chrono::seconds failedPushRetry { 600 };
    static constexpr std::chrono::seconds remindersRefreshDelay { 45 };
    static constexpr std::chrono::seconds peopleRefreshDelay { 15 };
    static constexpr std::chrono::seconds accessWaitStep { 2 };
    static constexpr std::chrono::seconds todoWaitStep { 5 };
    static constexpr std::chrono::seconds slideshowLimit { 40 };
    static constexpr std::chrono::seconds powerProbeLimit { 3 };
    static constexpr std::chrono::seconds frameWakeLimit { 30 };
    static constexpr int thumbnailWidth = 192;
    static inline const QString scheduleReason = QStringLiteral("schedule");
    static inline const QString remindersReason = QStringLiteral("Reminders changed");
    static inline const QString peopleReason = QStringLiteral("to-do names changed");
    static inline const QString accessReason = QStringLiteral("permissions given");

    // Loads the settings and the bookkeeping, brings both up to date and makes the Frame
    // services. Starts nothing: see `startServices`.
    explicit AppModel(Collaborators collaborators, QObject* parent = nullptr);
    ~AppModel() override;

    // --- Observable state ---

    const DashSettings& settings() const { return m_settings; }
    // Stores the settings (observers hear only of a change) and follows the change up.
    void setSettings(const DashSettings& settings);
    const DashState& state() const { return m_state; }
    // Observers hear only of a change; nothing is saved (see `saveState`).
    void setState(const DashState& state);
    const Frames& frames() const { return m_frames; }
    const OptionalWeather& weather() const { return m_weather; }
    void setWeather(const OptionalWeather& weather);
    bool pushing() const { return m_pushing; }
    QString pushStep() const { return m_pushStep; }
    void setPushStep(const QString& step);
    // Sets the step and prints it in the command line's mode.
    void announceStep(const QString& step);
    const Activity& activity() const { return m_activity; }
    const Cards& previews() const { return m_previews; }
    void setPreviews(const Cards& cards);
    const Thumbnails& thumbnails() const { return m_thumbnails; }
    void setThumbnails(const Thumbnails& thumbnails);
    QStringList previewNotes() const { return m_previewNotes; }
    void setPreviewNotes(const QStringList& notes);
    bool renderingPreviews() const { return m_renderingPreviews; }
    qint64 accessEpoch() const { return m_accessEpoch; }
    const UploadPacing& pacing() const { return m_pacing; }
    void setPacing(const UploadPacing& pacing);

    // --- Plain state ---

    bool pushCancelled() const { return m_pushCancelled; }
    bool echo() const { return m_echo; }
    // The command line's mode: log lines and run steps are printed as well.
    void setEcho(bool on) { m_echo = on; }
    bool persistSettings() const { return m_persistSettings; }
    void setPersistSettings(bool on) { m_persistSettings = on; }
    bool servicesStarted() const { return m_servicesStarted; }
    std::optional<Moment> namingStamp() const { return m_namingStamp; }
    void setNamingStamp(std::optional<Moment> stamp) { m_namingStamp = stamp; }
    FrameFinder& frameFinder() { return *m_frameFinder; }
    AppleTVLink* appleTV() const { return m_collaborators.appleTV.get(); }
    // Held by work that may outlive the model.
    std::shared_ptr<AppleTVLink> appleTVLink() const { return m_collaborators.appleTV; }
    CalendarService& calendars() const { return *m_collaborators.calendars; }
    UpdateRunner& updates() const { return *m_updates; }
    const std::shared_ptr<Clock>& clock() const { return m_collaborators.clock; }
    const LocalCalendar& calendar() const { return m_collaborators.calendar; }
    const SupportFolder& supportFolder() const { return *m_collaborators.supportFolder; }
    bool isTestCopy() const { return m_collaborators.testCopy; }
    Moment now() const { return m_collaborators.now(); }
    // What every connection to a Frame is given: the one pin store and the model's clock.
    vantrel::LinkContext linkContext() const { return { m_collaborators.pins, m_collaborators.clock }; }

    // --- Settings upkeep, Frame services, bookkeeping ---

    // Saves and follows up a change of the settings from `old`; nothing when they are equal.
    void settingsDidChange(const DashSettings& old);
    // The screen's Frame service, made for its host on first use.
    FrameService& frameService(const QUuid& screenID);
    // One service per Frame screen, each with its screen's host.
    void syncFrameServices();
    // The Apple TV link found a screen's TV under another identity.
    void appleTVResolved(const QUuid& screenID, const AppleTVRef& ref);
    // Stops the run going on after the screen it is working on.
    void stop();
    DashState stateCopy() const { return m_state; }
    FrameState frameStateRecord(const QUuid& screenID) const { return m_state.frameState(screenID); }
    // Writes "state.json"; false (and a log line) when it could not be written.
    bool saveState();
    // Stores a screen's record and saves the bookkeeping.
    void storeScreenState(const QUuid& screenID, const ScreenState& screenState);

    // --- Activity log and error texts ---

    // Adds a line to the activity log (newest first, at most 200) and the system log.
    void log(const QString& text, bool isError = false);
    // The user sentence for a failure outside the Apple TV link.
    static QString errorText(const std::exception_ptr& error);
    // An Apple TV screen's failures in the link's words, naming the TV; others as errorText.
    QString errorText(const std::exception_ptr& error, const Screen& screen) const;

    // --- Scheduler ---

    // (Re)starts the loop: a tick at once, then one 20 s after each tick ended.
    void startScheduler();
    // One pass over the active screens at `moment`: switches and due dashboards.
    QCoro::Task<> tick(Moment moment);
    // Puts `channel` on the screen, recording and logging the outcome; true when it went through.
    QCoro::Task<bool> switchScreen(Screen screen, Channel channel, QString reason);
    // When the screen's dashboard is next due; none when it shows no dashboard.
    std::optional<Moment> nextUpdateDate(const Screen& screen) const;
    // `date`, or the end of the quiet hours when it falls inside them.
    Moment afterQuietHours(Moment date) const;

    // --- Screens and channels ---

    std::optional<Screen> screenWithID(const QUuid& screenID) const;
    ScreenState screenState(const QUuid& screenID) const;
    // Enabled, and an Apple TV or a Frame with an address (no Frame in a test copy).
    bool isActive(const Screen& screen) const;
    // The channel in force at `date` by the screen's timetable.
    std::optional<Channel> channelScheduled(const Screen& screen, Moment date) const;
    // The channel the screen took last when it still exists, else the one in force now.
    std::optional<Channel> channelShowing(const Screen& screen) const;
    // The earliest coming update or timetable change over the active screens.
    std::optional<Moment> nextChangeDate() const;
    // At least one channel, old single-TV settings made into a screen, valid everyday channels.
    void ensureDefaults();
    void addAppleTV(const QString& service);
    QCoro::Task<> refreshAppleTVLinks();
    // The new screen's id, or that of the Frame screen that already has this host.
    QUuid addFrame(const QString& host, const QString& name);
    QCoro::Task<> refreshFrameScreen(QUuid screenID);
    void removeScreen(const QUuid& screenID);

    // --- Channel switching and update runs ---

    // Switches a screen now, unless another run is going on; true when the switch went through.
    QCoro::Task<bool> showChannelNow(QUuid screenID, QUuid channelID, QString reason);
    QCoro::Task<> switchFrame(Screen screen, Channel channel);
    QCoro::Task<> switchAppleTV(Screen screen, AppleTVRef ref, Channel channel);
    // Turns Art Mode on and starts the TV's slideshow over its Favorites.
    static QCoro::Task<vantrel::SlideshowStatus> startHungPictures(
        vantrel::ArtConnection& art, qint64 minutes, bool shuffle);
    // Updates every screen that shows a dashboard (drawing `kinds`, when given).
    QCoro::Task<bool> update(QString reason, CardKinds kinds = std::nullopt);
    // The update of one screen by the update pipeline; true when the push went through.
    QCoro::Task<bool> show(Screen screen, Channel channel, CardKinds kinds, QString reason);
    // Updates one screen when it shows a dashboard and nothing else runs.
    QCoro::Task<bool> updateScreen(QUuid screenID, CardKinds kinds, QString reason);

    // --- Services and to-dos ---

    // The scheduler, the check of the sources the cards need, the watch on reminders. Once.
    void startServices();
    QCoro::Task<> askForAccess();
    // Asks for the calendar and reminder access the chosen sources need and nobody asked
    // for yet; true when it asked. The command line's runs, which start no services, ask here.
    QCoro::Task<bool> requestMissingAccess();
    // Pushes the to-do cards again after `delay`, replacing a refresh still waiting.
    void scheduleTodoRefresh(const QString& reason, std::chrono::milliseconds delay);
    QCoro::Task<std::vector<TodoItem>> fetchTodos();
    QString todoCardTitle() const;
    // Records a push that went through.
    static void screenStateAfterPush(
        ScreenState& screenState, const std::vector<CardKind>& kinds, const DashSnapshot& snapshot, QString summary);

    // --- Screen power ---

    // The power buttons: none when done, else the sentence to show.
    QCoro::Task<std::optional<QString>> setScreenPower(QUuid screenID, bool on);
    QCoro::Task<> setFramePower(Screen screen, FrameRef ref, bool on);
    QCoro::Task<> setAppleTVPower(Screen screen, bool on);

    // --- Frames ---

    // Sends the slideshow settings to every Frame screen that is on; true when one took them.
    QCoro::Task<bool> applySlideshowSettings();
    QCoro::Task<> refreshFrames();
    // In Art Mode, sets the slideshow over My Photos; none when the TV is not in Art Mode.
    static QCoro::Task<std::optional<vantrel::SlideshowStatus>> startFrameSlideshow(
        vantrel::ArtConnection& art, std::optional<qint64> minutes, bool shuffle);
    // Hangs drawn cards on a Frame through its gate; the kinds that went up.
    QCoro::Task<std::vector<CardKind>> pushToFrame(
        Screen screen, QString host, std::vector<DrawnCard> cards, bool wholeDeck);
    // Sends one picture under its own watchdog; the TV's content id for it.
    QCoro::Task<QString> uploadCardWithLimit(
        QByteArray jpeg, vantrel::ArtConnection& art, std::chrono::milliseconds limit, CancelToken cancel = {});
    // A short text that changes when the first six to-dos or their count change.
    static QString todoSignature(const std::vector<TodoItem>& todos);

    // --- Cards ---

    DrawnDeck drawCards(const std::vector<CardKind>& kinds, const DashSnapshot& snapshot) const;
    void writeCardFiles(const std::vector<DrawnCard>& cards, bool wholeDeck) const;
    // The same two off the main thread, which goes on serving while the cards are drawn.
    QCoro::Task<DrawnDeck> drawCardsInBackground(std::vector<CardKind> kinds, DashSnapshot snapshot) const;
    QCoro::Task<> writeCardFilesInBackground(std::vector<DrawnCard> cards, bool wholeDeck) const;
    QString lastPushFolder() const;
    QCoro::Task<> renderPreviews(bool sample);
    QStringList missingAccess(const DashSettings& settings, const CardKinds& kinds = std::nullopt) const;
    // "<channel id>|<kind>,<kind>": screens showing the same cards share one drawing in a tick.
    static QString renderCacheKey(const QUuid& channelID, const std::vector<CardKind>& kinds);
    bool cachingRenders() const { return m_cachingRenders; }
    const CachedRender* cachedRender(const QString& key) const;
    void cacheRender(const QString& key, CachedRender render);

    // --- Taking cards down and clearing My Photos ---

    // What Clear My Photos would delete and keep, in the TV's listing order.
    struct ClearPlan
    {
        std::vector<vantrel::ArtItem> toDelete;
        std::vector<vantrel::ArtItem> keeping;
    };
    using ClearProgress = std::function<void(int done, int total)>;
    static constexpr std::chrono::seconds takeDownLimit { 60 };
    static constexpr std::chrono::seconds clearPlanLimit { 60 };
    static constexpr std::chrono::seconds clearRunBaseLimit { 60 };
    static constexpr std::chrono::seconds clearRunLimitPerPicture { 3 };
    static constexpr int clearBatch = 10;
    static constexpr std::chrono::milliseconds clearBatchRest { 1500 };

    // Deletes the program's recorded pictures from the screen's Frame and empties its record;
    // true when none is left on the TV. Logs the outcome; never throws.
    QCoro::Task<bool> takeCardsDownFromFrame(QUuid screenID);
    // The same for every Frame screen, one after another; true when every one went.
    QCoro::Task<bool> takeCardsDownEverywhere();
    // Lists My Photos and splits it; with `keepCurrent` the screen's current cards stay.
    // Throws the TV's failure.
    QCoro::Task<ClearPlan> planClearMyPhotos(QUuid screenID, bool keepCurrent);
    // Deletes `contentIDs` (none in a dry run or a test copy) and gives the ids now gone.
    // Throws the TV's failure.
    QCoro::Task<QStringList> runClearPlan(QUuid screenID, QStringList contentIDs, bool dryRun);
    QCoro::Task<QStringList> runClearPlanWithProgress(
        QUuid screenID, QStringList contentIDs, bool dryRun, ClearProgress progress);
    // Sends the deletes in batches with rests, then lists the store; the ids no longer there.
    static QCoro::Task<QStringList> deleteAndConfirm(vantrel::ArtConnection& art, QStringList contentIDs,
        ClearProgress progress, QPointer<FrameService> service, std::shared_ptr<Clock> clock, CancelToken cancel);

signals:
    void settingsChanged();
    void stateChanged();
    void framesChanged();
    void weatherChanged();
    void pushingChanged();
    void pushStepChanged();
    void activityChanged();
    void previewsChanged();
    void thumbnailsChanged();
    void previewNotesChanged();
    void renderingPreviewsChanged();
    void accessEpochChanged();
    void pacingChanged();

private:
    struct Occurrences
    {
        std::vector<Slot> schedule;
        Moment dayStart;
        Moment dayEnd; // the next day's start
        std::vector<SlotOccurrence> list;
    };
    // What the next update time was worked out from, and the answer.
    struct DueDate
    {
        std::optional<Moment> lastAttempt;
        std::optional<Moment> lastSuccess;
        int refreshMinutes = 0;
        bool quietHours = false;
        int quietStart = 0;
        int quietEnd = 0;
        Moment due;
        bool operator==(const DueDate& other) const
        {
            return lastAttempt == other.lastAttempt && lastSuccess == other.lastSuccess
                && refreshMinutes == other.refreshMinutes && quietHours == other.quietHours
                && quietStart == other.quietStart && quietEnd == other.quietEnd;
        }
    };

    void setPushing(bool pushing);
    void setRenderingPreviews(bool rendering);
    void print(const QString& line) const;
    // Runs `start` (which starts a task) on a later turn of the event loop, unless the model
    // is gone by then.
    void startLater(std::function<void()> start);
    // The channel the screen took last, when it still exists.
    std::optional<Channel> channelTaken(const Screen& screen) const;
    const std::vector<SlotOccurrence>& occurrencesAround(const Screen& screen, Moment date) const;
    QCoro::Task<> playOnAppleTV(Screen screen, AppleTVRef ref, AppleTVLink::Command command);
    QCoro::Task<> linkAppleTV(Screen screen, AppleTVRef ref);
    QCoro::Task<> refreshTodoScreens(std::chrono::milliseconds delay, QString reason, CancelToken cancel);
    static QCoro::Task<> runScheduler(QPointer<AppModel> model, CancelToken stop);
    // A timer at `limit` that cancels the returned token: the operation stops at its next step.
    std::pair<CancelToken, Timer> operationDeadline(std::chrono::milliseconds limit);

    Collaborators m_collaborators;
    // Cancelled when the model goes: its loops and pauses end then.
    CancelToken m_lifetime;
    // Shared with the uploads it runs, which may end after the model.
    std::shared_ptr<UpdateRunner> m_updates;
    FrameFinder* m_frameFinder = nullptr;

    DashSettings m_settings;
    DashState m_state;
    Frames m_frames;
    OptionalWeather m_weather;
    bool m_pushing = false;
    QString m_pushStep;
    bool m_pushCancelled = false;
    Activity m_activity;
    Cards m_previews;
    Thumbnails m_thumbnails;
    QStringList m_previewNotes;
    bool m_renderingPreviews = false;
    qint64 m_accessEpoch = 0;
    UploadPacing m_pacing;

    bool m_servicesStarted = false;
    bool m_echo = false;
    bool m_persistSettings = true;
    std::optional<Moment> m_namingStamp;
    bool m_cachingRenders = false;
    std::map<QString, CachedRender> m_renderCache;
    std::optional<CancelToken> m_scheduler;
    std::optional<CancelToken> m_todoRefresh;
    QMetaObject::Connection m_storeObserver;
    // The timetable around today and the next update time, per screen: a tick every 20
    // seconds reads both for every screen, and neither changes until a day ends or a push ends.
    mutable std::map<QUuid, Occurrences> m_occurrences;
    mutable std::map<QUuid, DueDate> m_dueDates;
};

} // namespace korvel
