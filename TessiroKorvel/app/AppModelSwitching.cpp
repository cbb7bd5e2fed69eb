// Channel switching on Frames and Apple TVs, and the entries of update runs started from
// outside the scheduler.

#include "TessiroKorvel/app/AppModel.h"

#include "TessiroKorvel/model/ChannelView.h"
#include "frametv/ArtItem.h"

#include <QPointer>

#include <algorithm>

namespace korvel {

using vantrel::ArtConnection;

namespace {

// Slideshow length used for a Frame's Favorites slideshow when the settings give no slideshow
// minutes.
constexpr qint64 hungPicturesDefaultMinutes = 15;

// Same sentence as the Apple TV link's not-found error, quoting the given TV name.
QString notFoundText(const QString& tvName)
{
    return QStringLiteral("couldn't find Tessiro on “") + tvName + QStringLiteral("”. Open Tessiro on the TV.");
}

// True when at least one asked kind is among the channel's active card kinds or in its card list;
// an empty kinds list gives false, since any_of finds nothing.
bool drawsAnyOf(const DashSettings& seen, const std::vector<CardKind>& kinds)
{
    const std::vector<CardKind> active = seen.activeCardKinds();
    return std::any_of(kinds.begin(), kinds.end(), [&](CardKind kind) {
        return std::find(active.begin(), active.end(), kind) != active.end()
            || std::find(seen.cards.begin(), seen.cards.end(), kind) != seen.cards.end();
    });
}

} // namespace

// Returns false without touching anything when the screen or channel id is unknown or another push
// holds m_pushing. Otherwise it claims the push, clears an earlier cancel and awaits switchScreen;
// the pushing flag and step are reset only when the model still exists after the await.
QCoro::Task<bool> AppModel::showChannelNow(QUuid screenID, QUuid channelID, QString reason)
{
    const std::optional<Screen> screen = screenWithID(screenID);
    const std::optional<Channel> channel = m_settings.channelWithID(channelID);
    if (!screen || !channel || m_pushing)
        co_return false;
    QPointer<AppModel> guard(this);
    setPushing(true);
    m_pushCancelled = false;
    const bool switched = co_await switchScreen(*screen, *channel, reason);
    if (!guard)
        co_return switched;
    setPushing(false);
    setPushStep(QString());
    co_return switched;
}

// Screens whose kind has no Frame reference are left alone.
QCoro::Task<> AppModel::switchFrame(Screen screen, Channel channel)
{
    const FrameRef* ref = screen.kind.frameRef();
    if (!ref)
        co_return;
    QPointer<AppModel> guard(this);
    const bool wakeAndSleep = m_settings.wakeAndSleep;
    // The channel the screen had taken before this switch; with none, no wake is sent below.
    const std::optional<Channel> previous = channelTaken(screen);
    const Channel::Kind::Case kind = channel.kind.kindCase();

    // Off sleeps the Frame only when wake-and-sleep is on; otherwise switching to Off sends
    // nothing to the TV.
    if (kind == Channel::Kind::Case::off) {
        if (wakeAndSleep)
            co_await setFramePower(screen, *ref, false);
        co_return;
    }
    // Leaving any channel but Off never wakes the TV.
    if (wakeAndSleep && previous && previous->kind.kindCase() == Channel::Kind::Case::off) {
        co_await setFramePower(screen, *ref, true);
        if (!guard)
            co_return;
    }

    switch (kind) {
    case Channel::Kind::Case::dashboard:
    case Channel::Kind::Case::photos: {
        // show reports failure as false, not as a throw; it is turned into a PushError carrying
        // the screen's recorded last error, so the switch's caller sees a thrown failure.
        const bool pushed = co_await show(screen, channel, std::nullopt, channel.name);
        if (!guard || pushed)
            co_return;
        throw PushError::failed(
            screenState(screen.id).lastError.value_or(QStringLiteral("the update didn't go through")));
    }
    case Channel::Kind::Case::pictures: {
        const qint64 minutes = m_settings.slideshowMinutes().value_or(hungPicturesDefaultMinutes);
        const bool shuffle = m_settings.slideshowShuffle;
        // A QPointer because the service may be gone when runGated resumes; the slideshow status
        // is recorded only if it still exists.
        QPointer<FrameService> service(&frameService(screen.id));
        announceStep(QStringLiteral("Starting ") + screen.name + QStringLiteral("'s Favorites…"));
        auto start = [minutes, shuffle](ArtConnection& art) { return startHungPictures(art, minutes, shuffle); };
        const vantrel::SlideshowStatus status = co_await service->runGated(slideshowLimit, std::move(start));
        if (service)
            service->recordSlideshow(status);
        co_return;
    }
    case Channel::Kind::Case::off:
        co_return;
    }
}

// Order on the connection: the API version is asked first, art mode is turned on only when it is
// off, then the slideshow is set over Favorites; the status it returns goes back to the caller.
QCoro::Task<vantrel::SlideshowStatus> AppModel::startHungPictures(ArtConnection& art, qint64 minutes, bool shuffle)
{
    co_await art.apiVersion();
    const bool inArtMode = co_await art.artModeStatus();
    if (!inArtMode)
        co_await art.setArtMode(true);
    vantrel::SlideshowStatus status = co_await art.setSlideshow(minutes, shuffle, vantrel::ArtCategory::favorites);
    co_return status;
}

QCoro::Task<> AppModel::switchAppleTV(Screen screen, AppleTVRef ref, Channel channel)
{
    QPointer<AppModel> guard(this);
    const bool wakeAndSleep = m_settings.wakeAndSleep;
    const Channel::Kind::Case kind = channel.kind.kindCase();
    // The power lines carry the failure's own sentence (the link's, or the model's), not a
    // generic one, so the log says why the TV stayed as it was.
    auto power = [&](bool on) -> QCoro::Task<bool> {
        // Any failure of setAppleTVPower is caught and becomes false, so a failed wake or sleep
        // never ends the switch; the reason is logged only while the model still exists.
        std::exception_ptr failure;
        try {
            co_await setAppleTVPower(screen, on);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return true;
        if (guard)
            log((on ? QStringLiteral("Couldn't wake ") : QStringLiteral("Couldn't sleep ")) + screen.name
                    + QStringLiteral(": ") + errorText(failure, screen),
                true);
        co_return false;
    };

    if (kind == Channel::Kind::Case::off) {
        if (wakeAndSleep) {
            // When sleep worked the TV is off and no command follows; when it failed, or
            // wake-and-sleep is off, the app on the TV is told to show "off" instead.
            const bool asleep = co_await power(false);
            if (!guard || asleep)
                co_return;
        }
        AppleTVLink::Command command;
        command[QStringLiteral("what")] = QStringLiteral("off");
        co_await playOnAppleTV(screen, ref, std::move(command));
        co_return;
    }
    if (wakeAndSleep) {
        // A failed wake is already logged by power; the switch goes on regardless.
        co_await power(true);
        if (!guard)
            co_return;
    }
    switch (kind) {
    case Channel::Kind::Case::dashboard: {
        const bool pushed = co_await show(screen, channel, std::nullopt, channel.name);
        if (!guard || pushed)
            co_return;
        throw PushError::failed(
            screenState(screen.id).lastError.value_or(QStringLiteral("the update didn't go through")));
    }
    case Channel::Kind::Case::photos: {
        const PhotoSource source = *channel.kind.photoSource();
        // The photo server's address and key are shared with the TV before the live command is
        // sent.
        co_await linkAppleTV(screen, ref);
        if (!guard)
            co_return;
        AppleTVLink::Command command;
        command[QStringLiteral("what")] = QStringLiteral("live");
        command[QStringLiteral("source")] = source.keyText();
        command[QStringLiteral("name")] = source.name;
        co_await playOnAppleTV(screen, ref, std::move(command));
        co_return;
    }
    case Channel::Kind::Case::pictures: {
        AppleTVLink::Command command;
        command[QStringLiteral("what")] = QStringLiteral("pictures");
        co_await playOnAppleTV(screen, ref, std::move(command));
        co_return;
    }
    case Channel::Kind::Case::off:
        co_return;
    }
}

// Throws the not-found PushError when the model has no Apple TV link; otherwise hands the command
// to the link.
QCoro::Task<> AppModel::playOnAppleTV(Screen screen, AppleTVRef ref, AppleTVLink::Command command)
{
    // Without a link no TV can be found, as when Tessiro is not open on it.
    if (!appleTV())
        throw PushError::failed(notFoundText(ref.service));
    // Held in a local shared_ptr so the link stays alive across the await.
    std::shared_ptr<AppleTVLink> link = m_collaborators.appleTV;
    co_await link->play(std::move(screen), std::move(ref), std::move(command));
}

QCoro::Task<> AppModel::linkAppleTV(Screen screen, AppleTVRef ref)
{
    // A key is looked up only when a server is set and a lookup function exists; otherwise there
    // is no key and the push fails with the sign-in sentence before the TV is contacted.
    const QString server = m_settings.immichServer.value_or(QString());
    const std::optional<QString> key
        = server.isEmpty() || !m_collaborators.immichKey ? std::nullopt : m_collaborators.immichKey(server);
    if (!key)
        throw PushError::failed(
            QStringLiteral("Korvel isn't signed in to Immich (Sources › Pictures), so it can't share it with the TV"));
    if (!appleTV())
        throw PushError::failed(notFoundText(ref.service));
    std::shared_ptr<AppleTVLink> link = m_collaborators.appleTV;
    co_await link->sharePhotoServer(std::move(screen), std::move(ref), server, *key);
}

// Pushes each active screen showing a dashboard, one at a time. Returns false when another push is
// running, when any screen's show fails, or when no screen was updated; given kinds, dashboards
// that draw none of them are skipped.
QCoro::Task<bool> AppModel::update(QString reason, CardKinds kinds)
{
    if (m_pushing)
        co_return false;
    QPointer<AppModel> guard(this);
    setPushing(true);
    m_pushCancelled = false;

    bool result = true;
    int updated = 0;
    int dashboards = 0;
    const std::vector<Screen> screens = m_settings.screens;
    for (const Screen& screen : screens) {
        if (!isActive(screen))
            continue;
        // Checked between screens, so a cancel takes effect only once the current screen's show
        // has returned; the result so far is kept.
        if (m_pushCancelled)
            break;
        const std::optional<Channel> channel = channelShowing(screen);
        if (!channel || channel->kind.kindCase() != Channel::Kind::Case::dashboard)
            continue;
        // Two counters: e.g. two dashboards on show, neither drawing the asked kinds, give
        // dashboards 2 and updated 0, so the result is false but no error is stamped.
        ++dashboards;
        if (kinds && !drawsAnyOf(seenThroughChannel(m_settings, *channel), *kinds))
            continue;
        ++updated;
        const bool pushed = co_await show(screen, *channel, kinds, reason);
        if (!guard)
            co_return false;
        result = result && pushed;
    }

    if (updated == 0) {
        result = false;
        // When dashboards are on show but none draws the kinds asked for, nothing failed:
        // "no screen is showing a dashboard" would be untrue.
        if (dashboards == 0) {
            // With no screens configured the noTV error's description is used; with screens but
            // none on a dashboard, the sentence below.
            const QString text = m_settings.screens.empty()
                ? PushError::noTV().description()
                : QStringLiteral("no screen is showing a dashboard right now");
            // Stamped as an attempt, so the tray icon shows the failure.
            DashState changed = m_state;
            changed.lastError = text;
            changed.lastAttempt = now();
            setState(changed);
            saveState();
            log(QStringLiteral("Push failed: ") + text, true);
        }
    }
    setPushing(false);
    setPushStep(QString());
    co_return result;
}

QCoro::Task<bool> AppModel::show(Screen screen, Channel channel, CardKinds kinds, QString reason)
{
    // Held here: the runner stays while its push goes on, even when the model goes first.
    std::shared_ptr<UpdateRunner> runner = m_updates;
    co_return co_await runner->show(std::move(screen), std::move(channel), std::move(kinds), std::move(reason));
}

// Pushes one screen by id; returns false without claiming m_pushing when the screen is unknown, a
// push is running, or the channel it is showing isn't a dashboard.
QCoro::Task<bool> AppModel::updateScreen(QUuid screenID, CardKinds kinds, QString reason)
{
    const std::optional<Screen> screen = screenWithID(screenID);
    if (!screen || m_pushing)
        co_return false;
    const std::optional<Channel> channel = channelShowing(*screen);
    if (!channel || channel->kind.kindCase() != Channel::Kind::Case::dashboard)
        co_return false;
    QPointer<AppModel> guard(this);
    setPushing(true);
    m_pushCancelled = false;
    const bool pushed = co_await show(*screen, *channel, kinds, reason);
    if (!guard)
        co_return pushed;
    setPushing(false);
    setPushStep(QString());
    co_return pushed;
}

} // namespace korvel
