// One screen's push: the cards it carries, their drawing, the TV, and the outcome.

#include "TessiroKorvel/app/UpdateRun.h"

#include "TessiroKorvel/app/CardDrawing.h"
#include "TessiroKorvel/model/ChannelView.h"
#include "platform/Async.h"
#include "platform/AsyncErrors.h"

#include <algorithm>

namespace korvel {

namespace {

// Basic kinds are those that are neither glance, picture nor web kinds.
bool isBasic(CardKind kind)
{
    return !kind.isGlance() && !kind.isPicture() && !kind.isWeb();
}

// Kind titles joined by commas, for log lines; empty for no kinds.
QString titles(const std::vector<CardKind>& kinds)
{
    QStringList names;
    for (CardKind kind : kinds)
        names << kind.title();
    return names.join(QStringLiteral(", "));
}

bool contains(const std::vector<CardKind>& kinds, CardKind kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

const QString photosFailed
    = QStringLiteral("no photos came from Immich (is Korvel signed in under Sources › Pictures?)");

} // namespace

UpdateRun::UpdateRun(AppModel& model, SnapshotSources sources)
    : m_model(&model)
    , m_sources(std::move(sources))
{
}

// Does nothing once m_model is null, so progress from a run that outlived the model is dropped.
void UpdateRun::step(const QString& text)
{
    if (m_model)
        m_model->announceStep(text);
}

// Pushes one screen and returns true when at least one card went up. First the attempt is stamped
// and saved. Then kinds and access are checked, the cards are prepared and sent to an Apple TV or
// a Frame. Last, either the error or the success is recorded. After every co_await the model is
// checked through a QPointer, because it can be destroyed while the coroutine waits. In that case
// false is returned without touching state.
QCoro::Task<bool> UpdateRun::show(
    Screen screen, Channel channel, std::optional<std::vector<CardKind>> only, QString reason)
{
    QPointer<AppModel> model = m_model;
    if (!model)
        co_return false;
    const DashSettings view = seenThroughChannel(model->settings(), channel);
    const std::vector<CardKind> active = view.activeCardKinds();
    std::vector<CardKind> kinds = only ? *only : active;
    // A basic kind stands for data every card may show: the whole deck is drawn again.
    if (only && std::any_of(only->begin(), only->end(), isBasic))
        kinds = active;
    // A run is full when no subset was asked for or when the kinds equal the active list. Vectors
    // compare element by element, so the same kinds in another order are not full.
    const bool full = !only || kinds == active;
    const QString key = screenKey(screen.id);

    // The attempt is saved before anything can throw, so even a failed run leaves its lastAttempt
    // behind.
    const Moment attempt = model->now();
    {
        ScreenState record = model->screenState(screen.id);
        record.lastAttempt = attempt;
        DashState changed = model->state();
        changed.screens[key] = record;
        // Every screen's push stamps the last update, so a failed Apple TV push is not read as
        // a success by the tray icon.
        changed.lastAttempt = attempt;
        model->setState(changed);
        model->saveState();
    }
    model->log(
        QStringLiteral("Push (") + screen.name + QStringLiteral(", ") + reason + QStringLiteral("): ") + titles(kinds));

    Prepared prepared;
    std::vector<CardKind> wentUp;
    std::exception_ptr failure;
    try {
        if (kinds.empty())
            throw PushError::noCards();
        // Access is checked only for dashboard channels; other channel kinds go straight to
        // preparing cards.
        if (channel.kind.kindCase() == Channel::Kind::Case::dashboard) {
            const QStringList missing = model->missingAccess(view, kinds);
            if (!missing.isEmpty())
                throw PushError::needsAccess(missing);
        }
        prepared = co_await prepareCards(channel, view, kinds, full);
        if (!model)
            co_return false;
        // For an Apple TV, the reference stored in the current settings wins over the one passed
        // in, so an edit made while cards were prepared is used.
        if (const AppleTVRef* passed = screen.kind.appleTVRef()) {
            AppleTVRef ref = *passed;
            if (const std::optional<Screen> now = model->screenWithID(screen.id)) {
                if (const AppleTVRef* stored = now->kind.appleTVRef())
                    ref = *stored;
            }
            step(QStringLiteral("Connecting to ") + screen.name + QStringLiteral("…"));
            const std::shared_ptr<AppleTVLink> link = model->appleTVLink();
            if (!link)
                throw PushError::failed(QStringLiteral("couldn't find Tessiro on “") + ref.service
                    + QStringLiteral("”. Open Tessiro on the TV."));
            AppleTVLink::CardPush push;
            push.cards = prepared.cards;
            push.settings = view;
            push.full = full;
            // Pace goes only with a full deck; a partial push leaves it unset.
            push.paceMinutes = full ? view.appleTVPaceMinutes() : std::nullopt;
            push.showNew = model->settings().appleTVShowNew;
            wentUp = co_await link->hangCards(screen, ref, std::move(push));
        } else {
            // Frames are refused on a test copy before any network call is made.
            if (model->isTestCopy())
                throw PushError::sandbox();
            step(QStringLiteral("Checking ") + screen.name + QStringLiteral("…"));
            QPointer<FrameService> service(&model->frameService(screen.id));
            // Device info is fetched first. If it throws, the push ends as a failure before any
            // card is sent.
            co_await service->deviceInfo(deviceInfoLimit);
            if (!model)
                co_return false;
            const QString host = screen.kind.frameRef()->host;
            wentUp = co_await model->pushToFrame(screen, host, prepared.cards, full);
            if (!model)
                co_return false;
            std::vector<CardKind> failed;
            for (const DrawnCard& card : prepared.cards) {
                if (!contains(wentUp, card.kind))
                    failed.push_back(card.kind);
            }
            // A retry happens only after a full push where some cards went up and some did not;
            // when nothing went up, the run fails below instead. For example, with 5 cards and 4
            // up, the missing one is pushed again after retryDelay.
            if (!failed.empty() && full && !wentUp.empty()) {
                model->log(QStringLiteral("Will retry ") + titles(failed) + QStringLiteral(" in 90 seconds"));
                // Not awaited: the retry goes on by itself while this push finishes now.
                retryLater(model, screen.id, failed);
            }
        }
        // This covers both paths: an Apple TV or a Frame that took no card turns the run into a
        // failure.
        if (wentUp.empty())
            throw PushError::failed(QStringLiteral("no card went up"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!model)
        co_return false;

    // The failure text is stored under the screen. It is also stored as the overall lastError with
    // the screen name in front, and logged as an error.
    if (failure) {
        const QString text = model->errorText(failure, screen);
        ScreenState record = model->screenState(screen.id);
        record.lastError = text;
        DashState changed = model->state();
        changed.screens[key] = record;
        changed.lastError = screen.name + QStringLiteral(": ") + text;
        model->setState(changed);
        model->saveState();
        model->log(QStringLiteral("Push failed: ") + screen.name + QStringLiteral(": ") + text, true);
        co_return false;
    }

    std::vector<CardKind> shown;
    for (const DrawnCard& card : prepared.cards) {
        if (contains(wentUp, card.kind))
            shown.push_back(card.kind);
    }
    const QString time = model->calendar().format(model->now(), QStringLiteral("jmm"));
    // A full push reads "<n> cards at <time>", with "card" for exactly one. A partial push names
    // the titles instead: "<titles> at <time>".
    const QString summary = full ? QString::number(shown.size())
            + (shown.size() == 1 ? QStringLiteral(" card") : QStringLiteral(" cards")) + QStringLiteral(" at ") + time
                                 : titles(shown) + QStringLiteral(" at ") + time;

    ScreenState record = model->screenState(screen.id);
    AppModel::screenStateAfterPush(record, wentUp, prepared.snapshot, summary);
    DashState changed = model->state();
    changed.screens[key] = record;
    // lastSuccess copies the lastAttempt stamped at the start, so both hold the same moment.
    changed.lastSuccess = changed.lastAttempt;
    changed.lastSummary = screen.name + QStringLiteral(": ") + summary;
    changed.lastError = std::nullopt;
    model->setState(changed);
    model->saveState();
    // The thumbnail comes from the first card in drawing order that went up; the break skips the
    // rest. The whole map is copied, changed and set back.
    for (const DrawnCard& card : prepared.cards) {
        if (!contains(wentUp, card.kind))
            continue;
        if (std::optional<QImage> thumbnail = makeThumbnail(card.preview, AppModel::thumbnailWidth)) {
            AppModel::Thumbnails thumbnails = model->thumbnails();
            thumbnails[screen.id] = *thumbnail;
            model->setThumbnails(thumbnails);
        }
        break;
    }
    model->log(QStringLiteral("Push done: ") + screen.name + QStringLiteral(": ") + summary);
    co_return true;
}

// Returns a snapshot and drawn cards, either from the render cache under a key built from the
// channel and kinds, or by gathering data, drawing and writing files. Full runs also set the
// previews. Losing the model throws nothingDrawn, which show catches before it returns false on
// its own model check.
QCoro::Task<UpdateRun::Prepared> UpdateRun::prepareCards(
    Channel channel, DashSettings view, std::vector<CardKind> kinds, bool full)
{
    QPointer<AppModel> model = m_model;
    if (!model)
        throw PushError::nothingDrawn();
    const QString key = AppModel::renderCacheKey(channel.id, kinds);
    if (model->cachingRenders()) {
        if (const AppModel::CachedRender* cached = model->cachedRender(key))
            co_return Prepared { cached->snapshot, cached->cards };
    }
    step(QStringLiteral("Gathering calendar and weather…"));
    DashSnapshot snapshot = co_await gatherSnapshot(kinds, model->now(), view, false);
    if (!model)
        throw PushError::nothingDrawn();
    for (const QString& note : snapshot.notes)
        model->log(note, true);
    step(QStringLiteral("Drawing cards…"));
    DrawnDeck deck = co_await model->drawCardsInBackground(kinds, snapshot);
    if (!model)
        throw PushError::nothingDrawn();
    for (const QString& note : deck.notes)
        model->log(note, true);
    // An empty deck on a photos channel gets the sign-in hint; any other channel reports that
    // nothing was drawn.
    if (deck.cards.empty()) {
        if (channel.kind.kindCase() == Channel::Kind::Case::photos)
            throw PushError::failed(photosFailed);
        throw PushError::nothingDrawn();
    }
    // Files are written before previews and caching. A partial run replaces only the files of its
    // own kinds.
    co_await model->writeCardFilesInBackground(deck.cards, full);
    if (!model)
        throw PushError::nothingDrawn();
    if (full) {
        model->setPreviews(deck.cards);
        // The preview notes list the snapshot's notes first, then the drawing notes.
        QStringList notes(snapshot.notes.begin(), snapshot.notes.end());
        for (const QString& note : deck.notes)
            notes << note;
        model->setPreviewNotes(notes);
    }
    // The cache entry holds copies of the snapshot and the cards, which are then moved into the
    // result.
    if (model->cachingRenders())
        model->cacheRender(key, AppModel::CachedRender { snapshot, deck.cards });
    co_return Prepared { std::move(snapshot), std::move(deck.cards) };
}

// Waits retryDelay on the model's clock, then pushes the given kinds to the screen again. A
// Cancelled wait is swallowed, and the retry still runs if the model remains.
QCoro::Task<> UpdateRun::retryLater(QPointer<AppModel> model, QUuid screenID, std::vector<CardKind> kinds)
{
    if (!model)
        co_return;
    const std::shared_ptr<Clock> clock = model->clock();
    try {
        co_await sleep(clock, retryDelay);
    } catch (const Cancelled&) {
    }
    if (!model)
        co_return;
    co_await model->updateScreen(screenID, kinds, QStringLiteral("retry"));
}

// Sends the pace in minutes to each enabled Apple TV screen that shows a dashboard, one screen
// after another. A screen without a pace is skipped. A failure for one screen is logged, and the
// loop goes on to the next.
QCoro::Task<> UpdateRun::applyAppleTVPace()
{
    QPointer<AppModel> model = m_model;
    if (!model)
        co_return;
    const std::vector<Screen> screens = model->settings().appleTVScreens();
    for (const Screen& screen : screens) {
        if (!model)
            co_return;
        if (!screen.enabled)
            continue;
        // Screens showing no channel, or a channel other than a dashboard, get no pace.
        const std::optional<Channel> channel = model->channelShowing(screen);
        if (!channel || channel->kind.kindCase() != Channel::Kind::Case::dashboard)
            continue;
        const std::optional<int> minutes = seenThroughChannel(model->settings(), *channel).appleTVPaceMinutes();
        if (!minutes)
            continue;
        const std::shared_ptr<AppleTVLink> link = model->appleTVLink();
        std::exception_ptr failure;
        try {
            if (!link)
                throw PushError::failed(QStringLiteral("couldn't find Tessiro on “") + screen.kind.appleTVRef()->service
                    + QStringLiteral("”. Open Tessiro on the TV."));
            co_await link->sendPace(screen, *screen.kind.appleTVRef(), *minutes);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!model)
            co_return;
        if (failure)
            model->log(QStringLiteral("Couldn't set ") + screen.name + QStringLiteral("'s pace: ")
                    + model->errorText(failure, screen),
                true);
        else
            model->log(screen.name + QStringLiteral(": each picture stays up ") + minutesText(*minutes));
    }
}

} // namespace korvel
