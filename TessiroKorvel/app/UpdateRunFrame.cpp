// The Frame upload: paced sends with recovery, the bookkeeping of every confirmed upload, and
// the finishing steps (show, remove what was replaced, restart the slideshow).

#include "TessiroKorvel/app/UpdateRun.h"

#include "frametv/ArtItem.h"
#include "frametv/FrameError.h"
#include "platform/Async.h"
#include "platform/Attempt.h"

#include <algorithm>
#include <set>

namespace korvel {

namespace ArtCategory = vantrel::ArtCategory;
using vantrel::ArtConnection;
using vantrel::FrameError;

namespace {

// Rethrows the stored exception to classify it: true only for a FrameError of kind tvError, false
// for any other FrameError or any other exception type.
bool isTvError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FrameError& frame) {
        return frame.kind() == FrameError::Kind::tvError;
    } catch (...) {
        return false;
    }
}

// Collects the content IDs into a set, so duplicates collapse and membership checks by ID are
// cheap.
std::set<QString> idsOf(const std::vector<vantrel::ArtItem>& items)
{
    std::set<QString> ids;
    for (const vantrel::ArtItem& item : items)
        ids.insert(item.contentId);
    return ids;
}

bool holds(const std::vector<QString>& ids, const QString& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Keeps the order of first insertion and skips IDs already present; each call scans the whole
// list.
void appendOnce(std::vector<QString>& ids, const QString& id)
{
    if (!holds(ids, id))
        ids.push_back(id);
}

// A pause of nothing is no pause: zero pacing sends the cards back to back.
QCoro::Task<> pause(std::shared_ptr<Clock> clock, std::chrono::milliseconds duration, CancelToken cancel)
{
    // Checked even for a zero duration, so a cancelled push stops here before the next card is
    // sent.
    cancel.throwIfCancelled();
    if (duration > std::chrono::milliseconds::zero())
        co_await sleep(std::move(clock), duration, cancel);
}

} // namespace

// Copies the whole state, appends the ID to this screen's `incoming` list, writes the state back
// and saves it at once. Once the model is gone, nothing is recorded. Duplicate IDs are not
// filtered here.
void UpdateRun::recordIncoming(const QUuid& screenID, const QString& contentID)
{
    if (!m_model)
        return;
    DashState changed = m_model->state();
    FrameState frame = changed.frameState(screenID);
    frame.incoming.push_back(contentID);
    changed.frames[screenKey(screenID)] = frame;
    m_model->setState(changed);
    m_model->saveState();
}

QCoro::Task<> UpdateRun::pauseBefore(ArtConnection& art, const FrameUpload& upload, std::size_t index)
{
    const UploadPacing& pacing = upload.pacing;
    if (!m_model)
        throw FrameError::notConnected();
    const std::shared_ptr<Clock> clock = m_model->clock();
    // Called only for index > 0. With groupSize 3, indices 1 and 2 get betweenPhotos, while index
    // 3 opens a new group and gets betweenGroups plus an art-mode query. A groupSize of 0 or less
    // makes every card start a group.
    if (pacing.groupSize > 0 && index % std::size_t(pacing.groupSize) != 0) {
        step(QStringLiteral("Pausing between cards…"));
        co_await pause(clock, pacing.betweenPhotos, upload.cancel);
        co_return;
    }
    step(QStringLiteral("Letting the TV rest between groups…"));
    co_await pause(clock, pacing.betweenGroups, upload.cancel);
    upload.cancel.throwIfCancelled();
    // The status result is discarded; only the round trip to the TV happens before the next
    // upload.
    co_await art.artModeStatus();
}

QCoro::Task<QString> UpdateRun::sendCard(ArtConnection& art, const FrameUpload& upload, std::size_t index)
{
    const DrawnCard& card = upload.cards[index];
    // The size is whole kibibytes by integer division: 150000 bytes shows as 146 KB.
    const QString text = QStringLiteral("Uploading ") + card.kind.title() + QStringLiteral(" (")
        + QString::number(index + 1) + QStringLiteral(" of ") + QString::number(upload.cards.size())
        + QStringLiteral(", ") + QString::number(card.jpeg.size() / 1024) + QStringLiteral(" KB)…");
    step(text);
    // Each round is one upload attempt. With maxRecoveries 2 there are at most three attempts
    // before the error is rethrown.
    for (int recoveries = 0;; ++recoveries) {
        // Re-read each round, because a rest may outlive the model.
        QPointer<AppModel> model = m_model;
        if (!model)
            throw FrameError::notConnected();
        const std::shared_ptr<Clock> clock = model->clock();
        Outcome<QString> sent
            = co_await attempt(model->uploadCardWithLimit(card.jpeg, art, upload.pacing.perUploadLimit, upload.cancel));
        if (!sent.failed())
            co_return *sent.value;
        const std::optional<FrameError> refused = sent.errorAs<FrameError>();
        // Only a tvError is retried. Any other failure, an exhausted recovery count, cancellation
        // or a vanished model rethrows the original error unchanged.
        if (!refused || refused->kind() != FrameError::Kind::tvError || recoveries >= upload.pacing.maxRecoveries
            || upload.cancel.isCancelled() || !model)
            std::rethrow_exception(sent.error);
        model->log(QStringLiteral("TV answered error ")
                + (refused->code() ? QString::number(*refused->code()) : QStringLiteral("?")) + QStringLiteral(" to ")
                + refused->text() + QStringLiteral("; resting and retrying (") + QString::number(recoveries + 1)
                + QLatin1Char(')'),
            true);
        step(QStringLiteral("TV needs a moment; retrying…"));
        art.close();
        // The rest grows linearly with each recovery: with a recoveryRest of 10 s, the waits are
        // 10 s, 20 s, then 30 s.
        co_await pause(clock, upload.pacing.recoveryRest * (recoveries + 1), upload.cancel);
        upload.cancel.throwIfCancelled();
        // Issued on the connection closed just above, before the card is sent again.
        co_await art.artModeStatus();
        step(text);
    }
}

QCoro::Task<std::vector<CardKind>> UpdateRun::uploadToFrame(ArtConnection& art, FrameUpload upload)
{
    QPointer<AppModel> model = m_model;
    const CancelToken cancel = upload.cancel;
    step(QStringLiteral("Connecting to the TV…"));
    cancel.throwIfCancelled();
    co_await art.connect();
    std::optional<bool> artMode;
    cancel.throwIfCancelled();
    // A failed status query is tolerated. artMode stays empty, and finishPush then treats the TV
    // as not in art mode.
    if (Outcome<bool> status = co_await attempt(art.artModeStatus()); !status.failed())
        artMode = *status.value;
    cancel.throwIfCancelled();
    // Listed before any upload, so that pictures appearing later can be told apart from ones
    // already on the TV.
    const std::set<QString> before = idsOf(co_await art.contentList(ArtCategory::myPhotos));

    Sent sent;
    std::exception_ptr stopped;
    // The exception is stored and the loop left outside the handler, because the code below
    // co_awaits, which a catch handler cannot do.
    for (std::size_t i = 0; i < upload.cards.size(); ++i) {
        try {
            if (i > 0)
                co_await pauseBefore(art, upload, i);
            const QString id = co_await sendCard(art, upload, i);
            const CardKind kind = upload.cards[i].kind;
            sent.emplace_back(kind, id);
            // On disk before the next card: a push cut off from here on still knows it is ours.
            recordIncoming(upload.screenID, id);
            if (m_model)
                m_model->log(QStringLiteral("Uploaded ") + kind.title() + QStringLiteral(" as ") + id);
        } catch (...) {
            stopped = std::current_exception();
        }
        if (stopped)
            break;
    }
    // Re-read after the loop, since the model may have gone during any await.
    model = m_model;
    if (!model)
        throw FrameError::notConnected();
    if (!stopped)
        co_return co_await finishPush(art, upload, std::move(sent), {}, artMode);

    std::vector<QString> adopted;
    // Past the deadline the socket is closed for good: nothing more is asked of the TV.
    if (!isTvError(stopped) && !cancel.isCancelled()) {
        // A picture absent before and not among the confirmed sends is an upload whose
        // confirmation never arrived. It is adopted only when exactly one such picture exists; two
        // or more adopt nothing. A failed listing is ignored.
        Outcome<std::vector<vantrel::ArtItem>> listed = co_await attempt(art.contentList(ArtCategory::myPhotos));
        if (!listed.failed()) {
            std::vector<QString> fresh;
            for (const vantrel::ArtItem& item : *listed.value) {
                const bool ours = std::any_of(
                    sent.begin(), sent.end(), [&](const auto& entry) { return entry.second == item.contentId; });
                if (!before.contains(item.contentId) && !ours)
                    fresh.push_back(item.contentId);
            }
            if (fresh.size() == 1 && m_model) {
                adopted = fresh;
                m_model->log(
                    QStringLiteral("Adopting unconfirmed upload ") + fresh.front() + QStringLiteral(" for cleanup"));
            }
        }
        model = m_model;
        if (!model)
            throw FrameError::notConnected();
    }
    if (sent.empty()) {
        // Uploads an earlier cut-off push left in `incoming` go with the replaced cards: no
        // later push would otherwise know them.
        DashState changed = model->state();
        FrameState frame = changed.frameState(upload.screenID);
        for (const QString& id : frame.incoming)
            appendOnce(frame.pendingDelete, id);
        for (const QString& id : adopted)
            appendOnce(frame.pendingDelete, id);
        frame.incoming.clear();
        changed.frames[screenKey(upload.screenID)] = frame;
        model->setState(changed);
        model->saveState();
        std::rethrow_exception(stopped);
    }
    // A partial push logs the shortfall with the stopping error, then either rethrows on
    // cancellation or finishes with what went up.
    model->log(QStringLiteral("Only ") + QString::number(sent.size()) + QStringLiteral(" of ")
            + QString::number(upload.cards.size()) + QStringLiteral(" cards went up: ") + AppModel::errorText(stopped),
        true);
    if (cancel.isCancelled()) {
        // What went up stays in `incoming`; the next push sorts it out.
        if (!adopted.empty()) {
            DashState changed = model->state();
            FrameState frame = changed.frameState(upload.screenID);
            // adopted holds at most one ID, so adding its front records the whole of it.
            appendOnce(frame.pendingDelete, adopted.front());
            changed.frames[screenKey(upload.screenID)] = frame;
            model->setState(changed);
            model->saveState();
        }
        std::rethrow_exception(stopped);
    }
    // Not cancelled: the confirmed cards are shown and replace the old ones, and the stopping
    // error is not rethrown.
    co_return co_await finishPush(art, upload, std::move(sent), std::move(adopted), artMode);
}

QCoro::Task<std::vector<CardKind>> UpdateRun::finishPush(
    ArtConnection& art, const FrameUpload& upload, Sent sent, std::vector<QString> adopted, std::optional<bool> artMode)
{
    const CancelToken cancel = upload.cancel;
    // The returned kinds follow upload order, one per confirmed card.
    std::vector<CardKind> kinds;
    for (const auto& [kind, id] : sent)
        kinds.push_back(kind);

    if (upload.showNewCard && !sent.empty()) {
        step(QStringLiteral("Showing the new card…"));
        cancel.throwIfCancelled();
        // Shows the first confirmed card; a failure here is swallowed by attempt and does not stop
        // the push.
        co_await attempt(art.selectImage(sent.front().second, std::nullopt, artMode == true));
    }

    QPointer<AppModel> model = m_model;
    if (!model)
        throw FrameError::notConnected();
    const FrameState old = model->state().frameState(upload.screenID);
    std::map<QString, QString> byKind = old.currentByKind;
    for (const auto& [kind, id] : sent)
        byKind[kind.rawValueString()] = id;
    if (upload.wholeDeck) {
        std::set<QString> deck;
        for (const DrawnCard& card : upload.cards)
            deck.insert(card.kind.rawValueString());
        std::erase_if(byKind, [&](const auto& entry) { return !deck.contains(entry.first); });
    }
    std::set<QString> keep;
    for (const auto& [kind, id] : byKind)
        keep.insert(id);

    // Uploads of a push that was cut off (`incoming`) count as replaced too, so that none of
    // the program's pictures stays on the TV unrecorded.
    std::vector<QString> replaced;
    auto consider = [&](const QString& id) {
        if (!keep.contains(id))
            appendOnce(replaced, id);
    };
    for (const QString& id : old.currentSet)
        consider(id);
    for (const auto& [kind, id] : old.currentByKind)
        consider(id);
    for (const QString& id : old.incoming)
        consider(id);
    // Deletions that failed in an earlier push are tried again here.
    for (const QString& id : old.pendingDelete)
        consider(id);
    for (const QString& id : adopted)
        consider(id);

    cancel.throwIfCancelled();
    // Only IDs the TV still lists are deleted. Replaced IDs already gone simply drop out of the
    // bookkeeping.
    const std::set<QString> listed = idsOf(co_await art.contentList(ArtCategory::myPhotos));
    std::vector<QString> toDelete;
    for (const QString& id : replaced) {
        if (listed.contains(id))
            toDelete.push_back(id);
    }
    std::vector<QString> stillThere;
    if (!toDelete.empty()) {
        step(QStringLiteral("Removing the cards they replace…"));
        cancel.throwIfCancelled();
        // A failed delete is tolerated; the fresh listing after it decides which IDs are still
        // there and stay pending.
        co_await attempt(art.deleteImages(QStringList(toDelete.begin(), toDelete.end())));
        cancel.throwIfCancelled();
        std::vector<vantrel::ArtItem> after = co_await art.contentList(ArtCategory::myPhotos);
        const std::set<QString> remaining = idsOf(after);
        for (const QString& id : toDelete) {
            if (remaining.contains(id))
                stillThere.push_back(id);
        }
        // The service receives the post-delete listing.
        if (upload.service)
            upload.service->storePhotos(std::move(after));
        if (m_model) {
            QString line = QStringLiteral("Removed ") + QString::number(toDelete.size() - stillThere.size())
                + QStringLiteral(" replaced card(s)");
            if (!stillThere.empty())
                line += QStringLiteral("; ") + QString::number(stillThere.size()) + QStringLiteral(" will be retried");
            m_model->log(line);
        }
    }

    model = m_model;
    if (!model)
        throw FrameError::notConnected();
    // The state is rebuilt from scratch: `incoming` ends empty and currentSet follows
    // CardKind::allCases order, not upload order.
    FrameState final;
    final.host = old.host;
    for (CardKind kind : CardKind::allCases()) {
        if (auto it = byKind.find(kind.rawValueString()); it != byKind.end())
            final.currentSet.push_back(it->second);
    }
    final.currentByKind = byKind;
    final.pendingDelete = stillThere;
    DashState changed = model->state();
    changed.frames[screenKey(upload.screenID)] = final;
    model->setState(changed);
    model->saveState();

    // The slideshow is restarted only when minutes are set, art mode was read as on, and something
    // was uploaded or deleted. Its failure is only logged.
    if (upload.slideshowMinutes && artMode == true && (!sent.empty() || !toDelete.empty())) {
        step(QStringLiteral("Starting the TV's slideshow…"));
        cancel.throwIfCancelled();
        Outcome<vantrel::SlideshowStatus> status = co_await attempt(
            art.setSlideshow(qint64(*upload.slideshowMinutes), upload.slideshowShuffle, ArtCategory::myPhotos));
        if (status.failed()) {
            if (m_model)
                m_model->log(
                    QStringLiteral("Couldn't start the TV's slideshow: ") + AppModel::errorText(status.error), true);
        } else if (upload.service) {
            upload.service->recordSlideshow(*status.value);
        }
    }

    cancel.throwIfCancelled();
    // A failed query or no current artwork records an empty ID.
    Outcome<std::optional<vantrel::ArtItem>> current = co_await attempt(art.currentArtwork());
    std::optional<QString> currentID;
    if (!current.failed() && *current.value)
        currentID = (*current.value)->contentId;
    if (upload.service)
        upload.service->recordArtState(artMode, currentID);
    co_return kinds;
}

} // namespace korvel
