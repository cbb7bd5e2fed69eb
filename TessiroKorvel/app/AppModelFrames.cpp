// The Frames: slideshow settings, status refresh and the entry of every Frame push.

#include "TessiroKorvel/app/AppModel.h"

#include "frametv/ArtItem.h"
#include "platform/AsyncErrors.h"

#include <QPointer>

namespace korvel {

using vantrel::ArtConnection;

namespace {

// A push may take 120 s plus 90 s per card. For example, 3 cards give 120 + 3 × 90 = 390 s.
constexpr std::chrono::seconds pushBaseLimit { 120 };
constexpr std::chrono::seconds pushLimitPerCard { 90 };
constexpr int signatureItems = 6;

} // namespace

// Returns true when at least one TV accepted the settings. It returns false at once in a test copy
// or when no Frame screen is on.
QCoro::Task<bool> AppModel::applySlideshowSettings()
{
    if (m_collaborators.testCopy || !m_settings.anyFrameScreenOn())
        co_return false;
    QPointer<AppModel> guard(this);
    // Read once: a change while the TVs are served is applied by the run it starts itself.
    const std::optional<int> minutes = m_settings.slideshowMinutes();
    const bool shuffle = m_settings.slideshowShuffle;
    // The minute count is widened to qint64; an absent value is passed on as absent.
    const std::optional<qint64> wanted = minutes ? std::optional<qint64>(*minutes) : std::nullopt;
    bool anyTook = false;
    const std::vector<Screen> screens = m_settings.frameScreens();
    for (const Screen& screen : screens) {
        // Disabled screens and screens without a host are skipped.
        if (!screen.enabled || screen.kind.frameRef()->host.isEmpty())
            continue;
        if (!guard)
            co_return anyTook;
        // The QPointer lets the later recordSlideshow call be skipped if the service object is
        // deleted during the await.
        QPointer<FrameService> service(&frameService(screen.id));
        auto start = [wanted, shuffle](ArtConnection& art) { return startFrameSlideshow(art, wanted, shuffle); };
        std::optional<vantrel::SlideshowStatus> status;
        std::exception_ptr failure;
        try {
            // A C++ catch handler cannot contain co_await, so the exception is stored and handled
            // after the try block. One failing TV is logged and the loop goes on to the next.
            status = co_await service->runGated(slideshowLimit, std::move(start));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard)
            co_return anyTook;
        if (failure) {
            log(QStringLiteral("Couldn't set ") + screen.name + QStringLiteral("'s slideshow: ") + errorText(failure),
                true);
            continue;
        }
        // A null status comes from startFrameSlideshow finding the TV outside Art Mode.
        if (!status) {
            log(screen.name
                + QStringLiteral(" isn't in Art Mode; the slideshow starts with the next update in Art Mode."));
            continue;
        }
        anyTook = true;
        if (service)
            service->recordSlideshow(*status);
        if (!status->minutes)
            log(screen.name + QStringLiteral(" slideshow off"));
        else
            log(screen.name + QStringLiteral(" slideshow: every ") + minutesText(int(*status->minutes))
                + (status->shuffle ? QStringLiteral(", shuffled") : QString()));
    }
    co_return anyTook;
}

// TVs are refreshed one after another, and the loop stops once the model is gone.
QCoro::Task<> AppModel::refreshFrames()
{
    QPointer<AppModel> guard(this);
    const std::vector<Screen> screens = m_settings.frameScreens();
    for (const Screen& screen : screens) {
        if (screen.kind.frameRef()->host.isEmpty())
            continue;
        if (!guard)
            co_return;
        QPointer<FrameService> service(&frameService(screen.id));
        co_await service->refresh();
    }
}

// The slideshow is left untouched when the TV is not in Art Mode, and the result is null.
// Otherwise the status the TV reports back for the My Photos category is returned.
QCoro::Task<std::optional<vantrel::SlideshowStatus>> AppModel::startFrameSlideshow(
    ArtConnection& art, std::optional<qint64> minutes, bool shuffle)
{
    co_await art.connect();
    const bool inArtMode = co_await art.artModeStatus();
    if (!inArtMode)
        co_return std::nullopt;
    vantrel::SlideshowStatus status = co_await art.setSlideshow(minutes, shuffle, vantrel::ArtCategory::myPhotos);
    co_return status;
}

std::pair<CancelToken, Timer> AppModel::operationDeadline(std::chrono::milliseconds limit)
{
    CancelToken token = m_lifetime.child();
    // Once the limit passes, the timer cancels the token; pushToFrame holds the returned Timer for
    // the whole push.
    Timer timer = m_collaborators.clock->schedule(limit, [token] { token.cancel(); });
    return { token, std::move(timer) };
}

QCoro::Task<std::vector<CardKind>> AppModel::pushToFrame(
    Screen screen, QString host, std::vector<DrawnCard> cards, bool wholeDeck)
{
    QPointer<FrameService> service(&frameService(screen.id));
    FrameUpload upload;
    upload.pacing = m_pacing;
    upload.showNewCard = m_settings.showNewCard;
    upload.slideshowMinutes = m_settings.slideshowMinutes();
    upload.slideshowShuffle = m_settings.slideshowShuffle;
    upload.screenID = screen.id;
    upload.wholeDeck = wholeDeck;
    upload.service = service;

    const FrameState recorded = m_state.frameState(screen.id);
    // When the host differs from the recorded one, the screen's frame state is replaced by an
    // empty one holding only the new host. It is saved before the upload starts.
    if (recorded.host != host) {
        // For example, 4 current, 1 incoming and 0 pending ids are logged as "forgetting 5 card
        // id(s)".
        const std::size_t ids = recorded.currentSet.size() + recorded.incoming.size() + recorded.pendingDelete.size();
        if (ids > 0)
            log(screen.name + QStringLiteral(" moved from ") + recorded.host + QStringLiteral("; forgetting ")
                + QString::number(ids) + QStringLiteral(" card id(s) recorded there."));
        // The cards left at the old address are no longer counted as ours.
        DashState changed = m_state;
        FrameState fresh;
        fresh.host = host;
        changed.frames[screenKey(screen.id)] = fresh;
        setState(changed);
        saveState();
    }

    // The limit must be computed before the next line moves the cards away, or the count would be
    // read from a moved-from vector.
    const std::chrono::milliseconds limit = pushBaseLimit + pushLimitPerCard * qint64(cards.size());
    upload.cards = std::move(cards);
    // At the limit the service's watchdog closes the socket; this token stops the upload
    // itself, so that it does not open the channel again for the next card.
    std::pair<CancelToken, Timer> deadline = operationDeadline(limit);
    upload.cancel = deadline.first;
    std::shared_ptr<UpdateRunner> runner = m_updates;
    QPointer<AppModel> guard(this);
    // The gate may start this lambda only after other work on the same TV has finished, so the
    // model is checked again here. If the model has gone, notConnected is thrown instead of
    // uploading.
    auto run = [guard, runner, upload = std::move(upload)](ArtConnection& art) -> QCoro::Task<std::vector<CardKind>> {
        if (!guard)
            throw vantrel::FrameError::notConnected();
        return runner->uploadToFrame(art, upload);
    };
    std::vector<CardKind> sent;
    std::exception_ptr failure;
    try {
        sent = co_await service->runGated(limit, std::move(run));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return sent;
    // Stopped at its deadline: the caller hears of the closed socket it also was.
    if (deadline.first.isCancelled()) {
        try {
            std::rethrow_exception(failure);
        } catch (const Cancelled&) {
            throw vantrel::FrameError::interrupted(SocketError::cancelled().text());
        } catch (...) {
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<QString> AppModel::uploadCardWithLimit(
    QByteArray jpeg, ArtConnection& art, std::chrono::milliseconds limit, CancelToken cancel)
{
    // An already-cancelled token throws before any socket work.
    cancel.throwIfCancelled();
    const QDateTime date = now().toDateTime();
    // Closing the socket makes the transfer fail; the watchdog goes with this upload, so it
    // can never close the socket of a later one.
    Timer watchdog = m_collaborators.clock->schedule(limit, [&art] { art.close(); });
    std::exception_ptr failure;
    QString id;
    try {
        id = co_await art.sendImage(
            std::move(jpeg), QStringLiteral("jpg"), QStringLiteral("none"), QStringLiteral("none"), date, 0);
    } catch (...) {
        failure = std::current_exception();
    }
    watchdog.cancel();
    if (failure)
        std::rethrow_exception(failure);
    co_return id;
}

// The signature is the total count, then up to six entries of the form "id:title:assignee", with
// an empty assignee when none is set. For example, 8 to-dos give "8|" followed by six entries. Two
// lists with the same count that differ only after the sixth item give the same signature.
QString AppModel::todoSignature(const std::vector<TodoItem>& todos)
{
    QStringList items;
    for (std::size_t i = 0; i < todos.size() && i < std::size_t(signatureItems); ++i) {
        const TodoItem& todo = todos[i];
        items << todo.id + QLatin1Char(':') + todo.title + QLatin1Char(':') + todo.assignee.value_or(QString());
    }
    return QString::number(todos.size()) + QLatin1Char('|') + items.join(QLatin1Char('|'));
}

} // namespace korvel
