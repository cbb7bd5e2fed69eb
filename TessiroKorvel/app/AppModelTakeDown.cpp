// Taking the program's cards off a Frame, and clearing a Frame's My Photos.

#include "TessiroKorvel/app/AppModel.h"

#include "frametv/ArtItem.h"
#include "platform/Async.h"
#include "platform/Attempt.h"

#include <QPointer>

#include <algorithm>
#include <set>

namespace korvel {

namespace ArtCategory = vantrel::ArtCategory;
using vantrel::ArtConnection;

namespace {

// Duplicate content ids collapse into one entry.
std::set<QString> idsOf(const std::vector<vantrel::ArtItem>& items)
{
    std::set<QString> ids;
    for (const vantrel::ArtItem& item : items)
        ids.insert(item.contentId);
    return ids;
}

// Lists, deletes what is there of `recorded`, lists again; the ids still there.
QCoro::Task<QStringList> removeRecorded(ArtConnection& art, QStringList recorded, QPointer<FrameService> service)
{
    // Only recorded ids the Frame still lists are deleted, so ids already gone never reach
    // deleteImages.
    const std::set<QString> listed = idsOf(co_await art.contentList(ArtCategory::myPhotos));
    QStringList present;
    for (const QString& id : std::as_const(recorded)) {
        if (listed.contains(id))
            present << id;
    }
    // The delete's outcome isn't inspected: whatever the second listing still shows counts as a
    // survivor.
    if (!present.isEmpty())
        co_await attempt(art.deleteImages(present));
    std::vector<vantrel::ArtItem> after = co_await art.contentList(ArtCategory::myPhotos);
    const std::set<QString> remaining = idsOf(after);
    // The fresh listing is handed to the service, when it still exists, to keep its photo list
    // current.
    if (service)
        service->storePhotos(std::move(after));
    QStringList survivors;
    for (const QString& id : std::as_const(present)) {
        if (remaining.contains(id))
            survivors << id;
    }
    co_return survivors;
}

} // namespace

// Returns true when nothing was recorded or every recorded id was deleted; false in a test copy,
// on a failed run, or when ids survived. After a run the Frame's record is rebuilt with survivors
// as pendingDelete for a later retry.
QCoro::Task<bool> AppModel::takeCardsDownFromFrame(QUuid screenID)
{
    QPointer<AppModel> guard(this);
    const std::optional<Screen> screen = screenWithID(screenID);
    const QString name = screen ? screen->name : QStringLiteral("the Frame");
    // A test copy leaves the Frames alone, also here.
    if (isTestCopy()) {
        log(QStringLiteral("Couldn't remove cards from ") + name + QStringLiteral(": ")
                + PushError::sandbox().description(),
            true);
        co_return false;
    }
    const FrameState recordedState = m_state.frameState(screenID);
    // The record may hold an id twice (say, in `currentSet` and `pendingDelete`): ask once.
    QStringList recorded;
    // E.g. currentSet [a, b], incoming [b] and pendingDelete [c] give recorded [a, b, c].
    for (const std::vector<QString>* list :
        { &recordedState.currentSet, &recordedState.incoming, &recordedState.pendingDelete }) {
        for (const QString& id : *list) {
            if (!recorded.contains(id))
                recorded << id;
        }
    }
    if (recorded.isEmpty()) {
        log(QStringLiteral("No Korvel cards on ") + name + QLatin1Char('.'));
        co_return true;
    }

    QPointer<FrameService> service(&frameService(screenID));
    auto remove = [recorded, service](ArtConnection& art) { return removeRecorded(art, recorded, service); };
    // attempt turns a thrown connection error into a failed Outcome rather than an exception.
    Outcome<QStringList> removed = co_await attempt(service->runGated(takeDownLimit, std::move(remove)));
    if (!guard)
        co_return false;
    if (removed.failed()) {
        log(QStringLiteral("Couldn't remove cards from ") + name + QStringLiteral(": ") + errorText(removed.error),
            true);
        co_return false;
    }
    const QStringList survivors = *removed.value;
    DashState changed = m_state;
    // A fresh record: only the host carries over, so currentSet, incoming and every other field
    // start empty.
    FrameState emptied;
    emptied.host = changed.frameState(screenID).host;
    emptied.pendingDelete.assign(survivors.begin(), survivors.end());
    changed.frames[screenKey(screenID)] = emptied;
    ScreenState screenRecord = screenState(screenID);
    // With no signature, the next to-do refresh pushes this screen again even when the to-dos
    // haven't changed.
    screenRecord.todoSignature = std::nullopt;
    changed.screens[screenKey(screenID)] = screenRecord;
    setState(changed);
    saveState();
    if (survivors.isEmpty()) {
        log(QStringLiteral("Removed Korvel's cards from ") + name + QStringLiteral(" (")
            + QString::number(recorded.size()) + QStringLiteral(" id(s))."));
        co_return true;
    }
    log(QString::number(survivors.size()) + QStringLiteral(" card(s) didn't delete from ") + name
            + QStringLiteral("; will retry."),
        true);
    co_return false;
}

// Frame by Frame, in order; true only when every take-down returned true, and true when there are
// no Frames.
QCoro::Task<bool> AppModel::takeCardsDownEverywhere()
{
    QPointer<AppModel> guard(this);
    bool all = true;
    const std::vector<Screen> screens = m_settings.frameScreens();
    for (const Screen& screen : screens) {
        if (!guard)
            co_return false;
        const bool done = co_await takeCardsDownFromFrame(screen.id);
        all = all && done;
    }
    co_return all;
}

// Lists My Photos and splits it: with keepCurrent, items in the recorded currentSet go to keeping
// and the rest to toDelete; without it everything goes to toDelete. Throws notConnected when the
// model is gone after listing.
QCoro::Task<AppModel::ClearPlan> AppModel::planClearMyPhotos(QUuid screenID, bool keepCurrent)
{
    QPointer<AppModel> guard(this);
    QPointer<FrameService> service(&frameService(screenID));
    auto list = [](ArtConnection& art) -> QCoro::Task<std::vector<vantrel::ArtItem>> {
        co_return co_await art.contentList(ArtCategory::myPhotos);
    };
    const std::vector<vantrel::ArtItem> listed = co_await service->runGated(clearPlanLimit, std::move(list));
    if (service)
        service->storePhotos(listed);
    if (!guard)
        throw vantrel::FrameError::notConnected();
    std::set<QString> kept;
    if (keepCurrent) {
        const FrameState recorded = m_state.frameState(screenID);
        kept.insert(recorded.currentSet.begin(), recorded.currentSet.end());
    }
    ClearPlan plan;
    for (const vantrel::ArtItem& item : listed)
        (kept.contains(item.contentId) ? plan.keeping : plan.toDelete).push_back(item);
    co_return plan;
}

// Same run with a progress callback that ignores its calls.
QCoro::Task<QStringList> AppModel::runClearPlan(QUuid screenID, QStringList contentIDs, bool dryRun)
{
    co_return co_await runClearPlanWithProgress(screenID, std::move(contentIDs), dryRun, [](int, int) {});
}

// In a test copy returns an empty list without contacting the Frame; a dry run only logs the ids,
// reports full progress and returns empty. Otherwise deletes and drops the confirmed ids from the
// Frame's record.
QCoro::Task<QStringList> AppModel::runClearPlanWithProgress(
    QUuid screenID, QStringList contentIDs, bool dryRun, ClearProgress progress)
{
    if (isTestCopy())
        co_return QStringList();
    QPointer<AppModel> guard(this);
    const std::optional<Screen> screen = screenWithID(screenID);
    const QString name = screen ? screen->name : QStringLiteral("the Frame");
    const int total = int(contentIDs.size());
    if (dryRun) {
        log(QStringLiteral("Clear My Photos on ") + name + QStringLiteral(" (dry run): would delete ")
            + QString::number(total) + QStringLiteral(" item(s): ") + contentIDs.join(QStringLiteral(", ")));
        if (progress)
            progress(total, total);
        co_return QStringList();
    }
    log(QStringLiteral("Clear My Photos on ") + name + QStringLiteral(": deleting ") + QString::number(total)
        + QStringLiteral(" item(s)"));
    QPointer<FrameService> service(&frameService(screenID));
    // The limit grows with the count, e.g. 10 ids give the base plus ten per-picture steps; it
    // bounds both runGated and the deadline token.
    const std::chrono::milliseconds limit = clearRunBaseLimit + clearRunLimitPerPicture * total;
    // At the limit the service closes the socket; this token also ends a rest between batches.
    std::pair<CancelToken, Timer> deadline = operationDeadline(limit);
    auto run = [contentIDs, progress, service, clock = m_collaborators.clock, cancel = deadline.first](
                   ArtConnection& art) { return deleteAndConfirm(art, contentIDs, progress, service, clock, cancel); };
    const QStringList deleted = co_await service->runGated(limit, std::move(run));
    if (!guard)
        co_return deleted;

    // Only ids confirmed gone leave the record; those not deleted stay in currentSet,
    // currentByKind and pendingDelete.
    const std::set<QString> gone(deleted.begin(), deleted.end());
    DashState changed = m_state;
    FrameState frame = changed.frameState(screenID);
    std::erase_if(frame.currentSet, [&](const QString& id) { return gone.contains(id); });
    std::erase_if(frame.currentByKind, [&](const auto& entry) { return gone.contains(entry.second); });
    std::erase_if(frame.pendingDelete, [&](const QString& id) { return gone.contains(id); });
    changed.frames[screenKey(screenID)] = frame;
    setState(changed);
    saveState();
    log(QStringLiteral("Clear My Photos on ") + name + QStringLiteral(": ") + QString::number(deleted.size())
            + QStringLiteral(" of ") + QString::number(total) + QStringLiteral(" deleted"),
        deleted.size() < total);
    co_return deleted;
}

// Batches of clearBatch with a rest between them but not before the first; progress follows each
// batch, e.g. 25 ids in batches of 10 report 10, 20, 25. A failed batch is absorbed by attempt; a
// passed deadline throws before the final listing, whose missing ids are returned.
QCoro::Task<QStringList> AppModel::deleteAndConfirm(ArtConnection& art, QStringList contentIDs, ClearProgress progress,
    QPointer<FrameService> service, std::shared_ptr<Clock> clock, CancelToken cancel)
{
    const int total = int(contentIDs.size());
    for (int start = 0; start < total; start += clearBatch) {
        if (start > 0)
            co_await sleep(clock, clearBatchRest, cancel);
        const QStringList batch = contentIDs.mid(start, clearBatch);
        co_await attempt(art.deleteImages(batch));
        if (progress)
            progress(start + int(batch.size()), total);
    }
    cancel.throwIfCancelled();
    std::vector<vantrel::ArtItem> listed = co_await art.contentList(ArtCategory::myPhotos);
    const std::set<QString> remaining = idsOf(listed);
    if (service)
        service->storePhotos(std::move(listed));
    QStringList gone;
    for (const QString& id : std::as_const(contentIDs)) {
        if (!remaining.contains(id))
            gone << id;
    }
    co_return gone;
}

} // namespace korvel
