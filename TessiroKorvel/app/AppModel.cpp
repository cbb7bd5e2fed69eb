#include "TessiroKorvel/app/AppModel.h"

#include "TessiroKorvel/app/AppLog.h"
#include "platform/Log.h"
#include "platform/Uuid.h"

#include <QMetaObject>
#include <QPointer>
#include <cstdio>

namespace korvel {

namespace {

// Stores `value` and tells whether it differed, so observers hear only of real changes.
template <class T> bool storeIfChanged(T& member, const T& value)
{
    if (member == value)
        return false;
    member = value;
    return true;
}

std::vector<FrameRef> frameRefs(const DashSettings& settings)
{
    std::vector<FrameRef> refs;
    for (const Screen& screen : settings.frameScreens())
        refs.push_back(*screen.kind.frameRef());
    return refs;
}

std::vector<QUuid> appleTVScreenIDs(const DashSettings& settings)
{
    std::vector<QUuid> ids;
    for (const Screen& screen : settings.appleTVScreens())
        ids.push_back(screen.id);
    return ids;
}

} // namespace

QString minutesText(int minutes)
{
    switch (minutes) {
    case 60:
        return QStringLiteral("hour");
    case 720:
        return QStringLiteral("12 hours");
    case 1440:
        return QStringLiteral("day");
    case 10080:
        return QStringLiteral("week");
    default:
        return QString::number(minutes) + QStringLiteral(" min");
    }
}

AppModel::AppModel(Collaborators collaborators, QObject* parent)
    : QObject(parent)
    , m_collaborators(std::move(collaborators))
{
    Q_ASSERT(m_collaborators.defaults && m_collaborators.supportFolder && m_collaborators.keychain
        && m_collaborators.makeUpdateRunner);
    if (!m_collaborators.calendars)
        m_collaborators.calendars = std::make_shared<NullCalendarService>();
    // One store of pins for every connection: two files open on "known-tvs" would each
    // rewrite it over the other's pins.
    if (!m_collaborators.pins) {
        m_collaborators.pins
            = std::make_shared<vantrel::KnownTvsFile>(vantrel::KnownTvsFile::pathIn(supportFolder().path()));
    }
    if (!m_collaborators.makeFrameService) {
        m_collaborators.makeFrameService
            = [keychain = m_collaborators.keychain](const QString& host, const vantrel::LinkContext& link) {
                  return std::make_unique<FrameService>(host, FrameService::Collaborators { keychain, link });
              };
    }
    // Power sequences pin on the same store, pause on the model's clock and stop when the
    // model goes.
    m_collaborators.power.link = linkContext();
    m_collaborators.power.cancel = m_lifetime;
    m_frameFinder = new FrameFinder(m_collaborators.discovery, this);

    m_settings = DashSettings::load(*m_collaborators.defaults, m_collaborators.testCopy);
    m_state = DashState::load(supportFolder());
    // From now on the stored document holds every field and every migration.
    m_settings.save(*m_collaborators.defaults, m_collaborators.testCopy);
    if (AppleTVLink* link = appleTV()) {
        link->setOnResolved([guard = QPointer<AppModel>(this)](QUuid screenID, AppleTVRef ref) {
            if (guard)
                guard->appleTVResolved(screenID, ref);
        });
    }
    m_updates = m_collaborators.makeUpdateRunner(*this);
    ensureDefaults();
    DashState moved = m_state;
    if (moved.moveSingleFrameToFirstFrameScreen(m_settings)) {
        setState(moved);
        saveState();
    }
    syncFrameServices();
}

AppModel::~AppModel()
{
    // Loops, pauses and refreshes waiting on the clock end; work waiting on a TV ends when the
    // Frame services, our children, close their connections.
    m_lifetime.cancel();
    if (AppleTVLink* link = appleTV())
        link->setOnResolved({});
    m_updates.reset();
}

void AppModel::setSettings(const DashSettings& settings)
{
    const DashSettings old = m_settings;
    if (storeIfChanged(m_settings, settings))
        emit settingsChanged();
    settingsDidChange(old);
}

void AppModel::setState(const DashState& state)
{
    if (storeIfChanged(m_state, state))
        emit stateChanged();
}

void AppModel::setWeather(const OptionalWeather& weather)
{
    m_weather = weather;
    emit weatherChanged();
}

void AppModel::setPushing(bool pushing)
{
    if (storeIfChanged(m_pushing, pushing))
        emit pushingChanged();
}

void AppModel::setPushStep(const QString& step)
{
    if (storeIfChanged(m_pushStep, step))
        emit pushStepChanged();
}

void AppModel::setPreviews(const Cards& cards)
{
    m_previews = cards;
    emit previewsChanged();
}

void AppModel::setThumbnails(const Thumbnails& thumbnails)
{
    if (storeIfChanged(m_thumbnails, thumbnails))
        emit thumbnailsChanged();
}

void AppModel::setPreviewNotes(const QStringList& notes)
{
    if (storeIfChanged(m_previewNotes, notes))
        emit previewNotesChanged();
}

void AppModel::setPacing(const UploadPacing& pacing)
{
    if (storeIfChanged(m_pacing, pacing))
        emit pacingChanged();
}

void AppModel::setRenderingPreviews(bool rendering)
{
    if (storeIfChanged(m_renderingPreviews, rendering))
        emit renderingPreviewsChanged();
}

void AppModel::announceStep(const QString& step)
{
    setPushStep(step);
    if (m_echo)
        print(QStringLiteral("  … ") + step);
}

void AppModel::print(const QString& line) const
{
    if (m_collaborators.print) {
        m_collaborators.print(line);
        return;
    }
    std::fputs(qUtf8Printable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void AppModel::startLater(std::function<void()> start)
{
    // The follow-ups of a change run after the change has been made and reported, never
    // inside it.
    QMetaObject::invokeMethod(this, std::move(start), Qt::QueuedConnection);
}

void AppModel::settingsDidChange(const DashSettings& old)
{
    if (m_settings == old)
        return;
    if (m_persistSettings)
        m_settings.save(*m_collaborators.defaults, m_collaborators.testCopy);
    if (m_settings.tvHost != old.tvHost)
        ensureDefaults();
    if (frameRefs(m_settings) != frameRefs(old))
        syncFrameServices();
    if (m_servicesStarted) {
        if (m_settings.slideshowMinutes() != old.slideshowMinutes()
            || m_settings.slideshowShuffle != old.slideshowShuffle)
            startLater([this] { applySlideshowSettings(); });
        if (m_settings.anyAppleTVScreenOn() && m_settings.appleTVPaceMinutes() != old.appleTVPaceMinutes())
            startLater([this] { m_updates->applyAppleTVPace(); });
    }
    if (appleTVScreenIDs(m_settings) != appleTVScreenIDs(old))
        startLater([this] { refreshAppleTVLinks(); });
    if (m_settings.showAssignees != old.showAssignees || m_settings.people != old.people)
        scheduleTodoRefresh(peopleReason, peopleRefreshDelay);
}

FrameService& AppModel::frameService(const QUuid& screenID)
{
    if (auto it = m_frames.find(screenID); it != m_frames.end())
        return *it->second;
    QString host;
    if (const std::optional<Screen> screen = screenWithID(screenID)) {
        if (const FrameRef* ref = screen->kind.frameRef())
            host = ref->host;
    }
    std::unique_ptr<FrameService> made = m_collaborators.makeFrameService(host, linkContext());
    made->setParent(this);
    FrameService* service = made.release();
    m_frames[screenID] = service;
    emit framesChanged();
    return *service;
}

void AppModel::syncFrameServices()
{
    std::vector<QUuid> kept;
    QStringList hosts;
    for (const Screen& screen : m_settings.frameScreens()) {
        FrameService& service = frameService(screen.id);
        const QString& host = screen.kind.frameRef()->host;
        if (service.host() != host)
            service.setHost(host); // drops and closes the old TV's connection
        kept.push_back(screen.id);
        hosts << host;
    }
    bool removed = false;
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        if (std::find(kept.begin(), kept.end(), it->first) != kept.end()) {
            ++it;
            continue;
        }
        // A TV that no screen shows any more loses its tokens and its pin, so that added again
        // it pairs and pins afresh. A test copy shares the keyring with the program and leaves
        // the TVs alone.
        if (!isTestCopy() && !hosts.contains(it->second->host()))
            it->second->forgetTv();
        // Later, not now: a caller up the stack may still be inside the service.
        it->second->deleteLater();
        it = m_frames.erase(it);
        removed = true;
    }
    if (removed)
        emit framesChanged();
}

void AppModel::appleTVResolved(const QUuid& screenID, const AppleTVRef& ref)
{
    DashSettings changed = m_settings;
    for (Screen& screen : changed.screens) {
        if (screen.id != screenID)
            continue;
        const AppleTVRef* stored = screen.kind.appleTVRef();
        if (!stored || *stored == ref)
            return;
        if (stored->service != ref.service)
            log(screen.name + QStringLiteral(" now answers as “") + ref.service + QStringLiteral("”."));
        screen.kind = Screen::Kind::appleTV(ref);
        setSettings(changed);
        return;
    }
}

void AppModel::stop()
{
    if (!m_pushing)
        return;
    m_pushCancelled = true;
    setPushStep(QStringLiteral("Stopping…"));
    if (m_echo)
        print(QStringLiteral("  … Stopping…"));
    log(QStringLiteral("Stopped by hand"));
    // A request the run waits for on a closed socket fails at once, so the run ends soon.
    QPointer<AppModel> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard] {
            if (!guard)
                return;
            const Frames services = guard->m_frames;
            for (const auto& [id, service] : services) {
                if (!service->host().isEmpty())
                    service->connection()->close();
            }
        },
        Qt::QueuedConnection);
}

bool AppModel::saveState()
{
    return m_state.save(supportFolder());
}

void AppModel::storeScreenState(const QUuid& screenID, const ScreenState& screenState)
{
    DashState changed = m_state;
    changed.screens[screenKey(screenID)] = screenState;
    setState(changed);
    saveState();
}

void AppModel::log(const QString& text, bool isError)
{
    m_activity.insert(m_activity.begin(), ActivityLine { Uuid::random(), now(), text, isError });
    emit activityChanged();
    if (m_activity.size() > std::size_t(activityLimit)) {
        m_activity.resize(activityLimit);
        emit activityChanged();
    }
    // The command line prints the line whole; a "<private>" copy on standard error beside it
    // would only be noise.
    if (m_echo) {
        print((isError ? QStringLiteral("! ") : QStringLiteral("· ")) + text);
        return;
    }
    // The journal sees user text (names, notes, headlines) only when debug logging is on.
    if (isError)
        qCWarning(lcApp, "%s", qUtf8Printable(log::redact(text)));
    else
        qCInfo(lcApp, "%s", qUtf8Printable(log::redact(text)));
}

QString AppModel::errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const PushError& push) {
        return push.description();
    } catch (...) {
        return FrameService::describeError(error);
    }
}

QString AppModel::errorText(const std::exception_ptr& error, const Screen& screen) const
{
    const AppleTVRef* ref = screen.kind.appleTVRef();
    if (ref && appleTV()) {
        if (std::optional<QString> text = appleTV()->describeError(error, ref->service))
            return *text;
    }
    return errorText(error);
}

} // namespace korvel
