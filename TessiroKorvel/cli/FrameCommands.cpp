/*
 * Carries out the Frame TV commands of the command line: reporting or setting the slideshow,
 * finding TVs, reporting each Frame screen's state, listing the first Frame's My Photos with
 * optional thumbnails, and running one dashboard push. Each command works through the model, which
 * supplies the screens from settings and one FrameService per screen id. A service is refreshed or
 * loaded before it is read. A service can be destroyed while a command waits, so commands hold it
 * in a QPointer and check it after each await. Status is 0 on success, 1 on a failure and 2 on a
 * bad argument.
 */
#include "TessiroKorvel/cli/FrameCommands.h"

#include "TessiroKorvel/cli/RenderCommands.h"
#include "TessiroKorvel/frame/FrameService.h"
#include "TessiroKorvel/model/KorvelLog.h"
#include "frametv/ArtItem.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPointer>
#include <QRegularExpression>
#include <set>

namespace korvel::CLI {

namespace {

QString artModeWord(const std::optional<bool>& on)
{
    // No value means the TV's Art Mode is not known, shown as "?".
    if (!on)
        return QStringLiteral("?");
    return *on ? QStringLiteral("on") : QStringLiteral("off");
}

QString summaryOf(const FrameService::Slideshow& slideshow, const QString& unknown)
{
    // The caller chooses the word for a missing slideshow: "unknown" in the per-screen report, "?"
    // in status.
    return slideshow ? slideshowSummary(*slideshow) : unknown;
}

QString idList(const std::vector<QString>& ids)
{
    QStringList quoted;
    // For example, ids a and b give ["a", "b"], and no ids give [].
    for (const QString& id : ids)
        quoted << QLatin1Char('"') + id + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A TV's text on one line of a terminal: control characters shown as "?".
QString printable(const QString& text)
{
    // The text is cut to 64 characters before replacement, so a long id still fits on one line.
    QString shown = text.left(64);
    for (QChar& c : shown)
        if (!c.isPrint())
            c = QLatin1Char('?');
    return shown;
}

void printFrameSlideshows(AppModel& model, Console& console)
{
    // Covers every Frame screen, including those not refreshed by the calling command; a service
    // with no slideshow yet shows "unknown".
    for (const Screen& screen : model.settings().frameScreens())
        console.print(screen.name + QStringLiteral(" slideshow: ")
            + summaryOf(model.frameService(screen.id).slideshow(), QStringLiteral("unknown")));
}

} // namespace

std::optional<FirstFrame> firstFrame(AppModel& model)
{
    const std::optional<Screen> screen = model.settings().firstFrameScreen();
    if (!screen)
        return std::nullopt;
    // The pointer refers to the model's own service; the commands wrap it in a QPointer before
    // awaiting.
    return FirstFrame { *screen, &model.frameService(screen->id) };
}

QString everyText(int minutes)
{
    return QStringLiteral("every ") + minutesText(minutes);
}

QString slideshowSummary(const vantrel::SlideshowStatus& status)
{
    // No minutes means off, whatever the shuffle and category fields hold.
    if (!status.minutes)
        return QStringLiteral("off");
    // An empty category id is treated as My Photos, like the explicit My Photos id.
    const QString category = status.categoryID.isEmpty() || status.categoryID == vantrel::ArtCategory::myPhotos
        ? QStringLiteral("My Photos")
        : status.categoryID;
    return everyText(int(*status.minutes)) + QStringLiteral(", ")
        + (status.shuffle ? QStringLiteral("shuffled") : QStringLiteral("in order")) + QStringLiteral(", ") + category;
}

std::vector<CardKind> onlyKinds(const QString& value)
{
    std::vector<CardKind> kinds;
    // Unknown words are dropped silently, so a value that names no kind gives an empty list.
    for (const QString& piece : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const std::optional<CardKind> kind = CardKind::fromRawValue(piece))
            kinds.push_back(*kind);
    return kinds;
}

bool isSafeContentId(const QString& id)
{
    // The anchored pattern must match the whole id. "." and "/" are outside it, so an id such as
    // "../x" cannot name a path outside the folder.
    static const QRegularExpression safe(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,128}")));
    return safe.match(id).hasMatch();
}

bool writeThumbnails(Console& console, const FrameService& service, const QString& folder)
{
    // The checked folder path, not the typed text, is used for every file and for the final
    // message.
    const std::optional<QString> checked = checkWritableFolder(console, folder);
    if (!checked)
        return false;
    bool allWritten = true;
    int written = 0;
    for (const auto& [contentId, picture] : service.thumbnails()) {
        // The id comes from the TV: it names a file only when it cannot climb out of the folder.
        if (!isSafeContentId(contentId)) {
            console.print(QStringLiteral("! skipped the thumbnail of \"") + printable(contentId)
                + QStringLiteral("\": that id can't name a file"));
            continue;
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // A null picture or a failed JPEG encoding skips the thumbnail silently and does not make
        // the result false.
        if (picture.isNull() || !QImageWriter(&buffer, "jpeg").write(picture))
            continue;
        const QString path = QDir(*checked).filePath(contentId + QStringLiteral(".jpg"));
        // The write is atomic, so a failed write leaves no half-written file under the final name.
        if (!writeFileAtomically(path, jpeg, lcKorvel())) {
            console.print(QStringLiteral("error: couldn't write ") + path);
            allWritten = false;
            continue;
        }
        ++written;
    }
    // The count is printed even when some writes failed, and it counts only files actually
    // written.
    console.print(QStringLiteral("wrote %1 thumbnail(s) to %2").arg(written).arg(*checked));
    return allWritten;
}

QCoro::Task<int> slideshow(CommandContext& context)
{
    AppModel& model = context.model;
    Console& console = context.console;
    const CommandInput& input = context.input;

    // With no argument, the command reports instead of setting; only the first Frame is refreshed
    // before the report.
    if (input.words.size() < 2) {
        const std::optional<FirstFrame> frame = firstFrame(model);
        if (!frame) {
            console.print(QStringLiteral("error: no Frame"));
            co_return 1;
        }
        QPointer<FrameService> service = frame->service;
        // The service can be destroyed during the await, which nulls the QPointer; it must be
        // checked before any further use.
        co_await service->refresh();
        if (!service) {
            console.print(QStringLiteral("error: no Frame"));
            co_return 1;
        }
        if (service->link().kind == FrameService::Link::Kind::failed) {
            console.print(QStringLiteral("error: ") + service->link().message);
            co_return 1;
        }
        // Every Frame screen is reported, but only the first was refreshed here.
        printFrameSlideshows(model, console);
        co_return 0;
    }

    const std::optional<SlideshowChoice> choice = SlideshowChoice::fromRawValue(input.word(1));
    if (!choice) {
        console.print(QStringLiteral("error: use auto, off, 3, 15 or 60"));
        co_return 2;
    }
    // The choice is stored first, and the settings are read back before the shuffle is added, so
    // the second change starts from what the model stored.
    DashSettings settings = model.settings();
    settings.slideshow = *choice;
    model.setSettings(settings);
    settings = model.settings();
    // A missing --shuffle turns shuffling off rather than leaving it as it was.
    settings.slideshowShuffle = input.flag(QStringLiteral("--shuffle"));
    model.setSettings(settings);

    // The minutes come from the stored settings, so "auto" is shown as whatever the model resolves
    // it to.
    const std::optional<int> minutes = model.settings().slideshowMinutes();
    console.print(QStringLiteral("asking for: ") + (minutes ? everyText(*minutes) : QStringLiteral("off")));
    // A false result ends with status 1, without printing the per-screen report.
    if (!co_await model.applySlideshowSettings())
        co_return 1;
    printFrameSlideshows(model, console);
    co_return 0;
}

QCoro::Task<int> discover(CommandContext& context)
{
    Console& console = context.console;
    console.print(QStringLiteral("scanning\u2026"));
    FrameFinder& finder = context.model.frameFinder();
    co_await finder.discover();
    // The list is read only after the scan completes, and "0 TV(s)" is printed when nothing
    // answered.
    const QList<vantrel::DiscoveredTV> found = finder.discovered();
    for (const vantrel::DiscoveredTV& tv : found)
        console.print(tv.host + QStringLiteral("  ") + tv.name + QStringLiteral("  ") + tv.model
            + QStringLiteral("  frame=") + (tv.isFrame ? QStringLiteral("true") : QStringLiteral("false")));
    console.print(QString::number(found.size()) + QStringLiteral(" TV(s)"));
    co_return 0;
}

QCoro::Task<int> status(CommandContext& context)
{
    AppModel& model = context.model;
    Console& console = context.console;
    const std::vector<Screen> frames = model.settings().frameScreens();
    if (frames.empty()) {
        console.print(QStringLiteral("error: no Frame (add one with --host, or in Walls \u203A Frames)"));
        co_return 1;
    }
    int result = 0;
    // Each screen is refreshed in turn. A failure on one prints its error, sets status 1 and moves
    // on to the next.
    for (const Screen& screen : frames) {
        QPointer<FrameService> service = &model.frameService(screen.id);
        co_await service->refresh();
        if (!service) {
            console.print(screen.name + QStringLiteral(": error: the Frame went away"));
            result = 1;
            continue;
        }
        const FrameService::Link link = service->link();
        if (link.kind == FrameService::Link::Kind::failed) {
            console.print(screen.name + QStringLiteral(": error: ") + link.message);
            result = 1;
            continue;
        }
        const FrameService::Info info = service->info();
        // A missing info prints "?" for the name and nothing for the model name.
        console.print(screen.name + QStringLiteral(": ") + (info ? info->name : QStringLiteral("?"))
            + QStringLiteral("  ") + (info ? info->modelName : QString()) + QStringLiteral("  at ") + service->host());
        console.print(QStringLiteral("  art api: ") + service->apiVersion().value_or(QStringLiteral("?"))
            + QStringLiteral("  art mode: ") + artModeWord(service->artModeOn()) + QStringLiteral("  current: ")
            + service->currentID().value_or(QStringLiteral("-")));
        console.print(QStringLiteral("  slideshow: ") + summaryOf(service->slideshow(), QStringLiteral("?")));
    }
    co_return result;
}

QCoro::Task<int> list(CommandContext& context)
{
    AppModel& model = context.model;
    Console& console = context.console;
    const std::optional<FirstFrame> frame = firstFrame(model);
    if (!frame) {
        console.print(QStringLiteral("error: no Frame"));
        co_return 1;
    }
    // The mere presence of --thumbs decides whether thumbnails are loaded; its value is the folder
    // they are written to.
    const std::optional<QString> thumbs = context.input.option(QStringLiteral("--thumbs"));
    QPointer<FrameService> service = frame->service;
    co_await service->loadPhotos(thumbs.has_value());
    if (!service) {
        console.print(QStringLiteral("error: no Frame"));
        co_return 1;
    }
    if (const std::optional<QString> error = service->photosError()) {
        console.print(QStringLiteral("error: ") + *error);
        co_return 1;
    }

    const FrameState record = model.frameStateRecord(frame->screen.id);
    // Korvel's ids are the union of the current set, the incoming ids and those pending deletion.
    // The set removes duplicates, so the count below is of distinct ids.
    std::set<QString> own(record.currentSet.begin(), record.currentSet.end());
    own.insert(record.incoming.begin(), record.incoming.end());
    own.insert(record.pendingDelete.begin(), record.pendingDelete.end());

    const FrameService::Photos& photos = service->myPhotos();
    for (const vantrel::ArtItem& item : photos)
        console.print(item.contentId + QStringLiteral("  ") + item.imageDate.value_or(QString()) + QStringLiteral("  ")
            + QString::number(item.width.value_or(0)) + QLatin1Char('x') + QString::number(item.height.value_or(0))
            + (own.contains(item.contentId) ? QStringLiteral("  [Korvel]") : QString()));
    console.print(QString::number(photos.size()) + QStringLiteral(" item(s) in My Photos on ") + frame->screen.name
        + QStringLiteral(", ") + QString::number(own.size()) + QStringLiteral(" recorded as Korvel's"));
    // Thumbnails are written after the listing, so a write failure gives status 1 even though the
    // list was printed.
    if (thumbs && !writeThumbnails(console, *service, *thumbs))
        co_return 1;
    co_return 0;
}

QCoro::Task<int> push(CommandContext& context)
{
    AppModel& model = context.model;
    Console& console = context.console;
    // Without --only the kinds stay empty, and an --only value that names no known kind also
    // leaves them empty.
    AppModel::CardKinds kinds;
    if (const std::optional<QString> only = context.input.option(QStringLiteral("--only")))
        kinds = onlyKinds(*only);
    const bool done = co_await model.update(QStringLiteral("command line"), kinds);

    const DashState& state = model.state();
    console.print(QStringLiteral("summary: ") + state.lastSummary.value_or(QStringLiteral("-"))
        + QStringLiteral("  error: ") + state.lastError.value_or(QStringLiteral("-")));
    // The per-screen lines appear only when some Frame screen is on and the model is not a test
    // copy; screens that are switched off are skipped.
    if (model.settings().anyFrameScreenOn() && !model.isTestCopy()) {
        for (const Screen& screen : model.settings().frameScreens()) {
            if (!screen.enabled)
                continue;
            const FrameState record = model.frameStateRecord(screen.id);
            const FrameService& service = model.frameService(screen.id);
            console.print(screen.name + QStringLiteral(": current=") + idList(record.currentSet)
                + QStringLiteral(" pending=") + idList(record.pendingDelete));
            console.print(screen.name + QStringLiteral(" now showing: ")
                + service.currentID().value_or(QStringLiteral("?")) + QStringLiteral("  art mode: ")
                + artModeWord(service.artModeOn()));
        }
    }
    // The summary and error lines are printed either way; only the update's own result decides the
    // status.
    co_return done ? 0 : 1;
}

} // namespace korvel::CLI
