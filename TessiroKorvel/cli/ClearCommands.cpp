/*
 * Holds two command bodies. cleanup passes the model's result straight through as 0 or 1. clear
 * requires a confirmation flag, picks the first Frame, asks the model for a clear plan, prints it,
 * can write thumbnails of the doomed items, then runs the plan for real or as a dry run and prints
 * the outcome. Each failing step prints one "error:" line and ends with status 1.
 */
#include "TessiroKorvel/cli/ClearCommands.h"

#include "TessiroKorvel/cli/FrameCommands.h"

#include <QPointer>
#include <exception>

namespace korvel::CLI {

QCoro::Task<int> cleanup(CommandContext& context)
{
    // A true result from the model gives 0 and a false one gives 1.
    co_return co_await context.model.takeCardsDownEverywhere() ? 0 : 1;
}

QCoro::Task<int> clear(CommandContext& context)
{
    Console& console = context.console;
    const bool dryRun = context.input.flag(QStringLiteral("--dry-run"));
    // Without either flag nothing is read or changed and the status is 2. When both are given,
    // dryRun is true and is what runClearPlan receives.
    if (!dryRun && !context.input.flag(QStringLiteral("--yes"))) {
        console.print(QStringLiteral("clear needs --dry-run or --yes"));
        co_return 2;
    }
    AppModel& model = context.model;
    const std::optional<FirstFrame> frame = firstFrame(model);
    if (!frame) {
        console.print(QStringLiteral("error: no Frame"));
        co_return 1;
    }
    const bool keep = context.input.flag(QStringLiteral("--keep-dashboard"));

    AppModel::ClearPlan plan;
    // Any exception from planning is caught and turned into one line by errorText; nothing of the
    // plan has been printed yet.
    try {
        plan = co_await model.planClearMyPhotos(frame->screen.id, keep);
    } catch (...) {
        console.print(QStringLiteral("error: ") + AppModel::errorText(std::current_exception()));
        co_return 1;
    }

    // The total shown is deleting plus keeping; for example, 3 to delete and 1 kept prints "4
    // item(s); would delete 3, keep 1".
    const qsizetype deleting = qsizetype(plan.toDelete.size());
    console.print(QStringLiteral("My Photos on %1: %2 item(s); would delete %3, keep %4")
                      .arg(frame->screen.name)
                      .arg(deleting + qsizetype(plan.keeping.size()))
                      .arg(deleting)
                      .arg(plan.keeping.size()));
    // Only the items to delete go into ids, in plan order; the same list feeds the thumbnails and
    // runClearPlan.
    QStringList ids;
    for (const vantrel::ArtItem& item : plan.toDelete) {
        console.print(
            QStringLiteral("  delete ") + item.contentId + QStringLiteral("  ") + item.imageDate.value_or(QString()));
        ids << item.contentId;
    }
    for (const vantrel::ArtItem& item : plan.keeping)
        console.print(QStringLiteral("  keep   ") + item.contentId + QStringLiteral("  (current dashboard card)"));

    // Written before anything goes, so the pictures can still be looked at afterwards.
    if (const std::optional<QString> thumbs = context.input.option(QStringLiteral("--thumbs"))) {
        // The QPointer is tested after the await, so writeThumbnails is skipped when the service
        // went away during loading.
        QPointer<FrameService> service = frame->service;
        co_await service->loadThumbnails(ids);
        if (service)
            writeThumbnails(console, *service, *thumbs);
    }

    QStringList deleted;
    try {
        // In a dry run the returned list is not printed; only the "dry run" line follows.
        deleted = co_await model.runClearPlan(frame->screen.id, ids, dryRun);
    } catch (...) {
        console.print(QStringLiteral("error: ") + AppModel::errorText(std::current_exception()));
        co_return 1;
    }
    if (dryRun)
        console.print(QStringLiteral("dry run: nothing deleted"));
    else
        console.print(QStringLiteral("deleted %1 of %2").arg(deleted.size()).arg(ids.size()));
    co_return 0;
}

} // namespace korvel::CLI
