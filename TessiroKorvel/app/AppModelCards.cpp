// Drawing cards for the TVs and the preview window, and the card files of the last push.

#include "TessiroKorvel/app/AppModel.h"

#include "TessiroKorvel/app/CardAccess.h"

#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace korvel {

// Draws on the calling thread, passing the model's calendar and renderer collaborator to the free
// korvel::drawCards.
DrawnDeck AppModel::drawCards(const std::vector<CardKind>& kinds, const DashSnapshot& snapshot) const
{
    return korvel::drawCards(kinds, snapshot, calendar(), m_collaborators.renderer);
}

namespace {

// A pool of its own: the drawing threads hand work to Qt's global pool and wait for it, so
// they must not hold that pool's threads themselves. One thread: one deck at a time.
QThreadPool& drawingPool()
{
    // The lambda runs only on the first call, and C++ makes that first initialisation thread-safe;
    // every later call returns the same single-thread pool.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

} // namespace

QCoro::Task<DrawnDeck> AppModel::drawCardsInBackground(std::vector<CardKind> kinds, DashSnapshot snapshot) const
{
    // The lambda owns moved copies of the kinds and snapshot and by-value copies of the calendar
    // and renderer, so the pool thread never reads the model's members while it draws.
    QFuture<DrawnDeck> drawing = QtConcurrent::run(&drawingPool(),
        [kinds = std::move(kinds), snapshot = std::move(snapshot), calendar = calendar(),
            renderer = m_collaborators.renderer] { return korvel::drawCards(kinds, snapshot, calendar, renderer); });
    co_return co_await drawing;
}

QCoro::Task<> AppModel::writeCardFilesInBackground(std::vector<DrawnCard> cards, bool wholeDeck) const
{
    // This runs on the same one-thread pool as drawing, so a write waits for any deck still being
    // drawn and never overlaps it. The folder path is worked out on the calling thread when the
    // lambda is built.
    QFuture<void> writing
        = QtConcurrent::run(&drawingPool(), [folder = lastPushFolder(), cards = std::move(cards), wholeDeck] {
              korvel::writeCardFiles(folder, cards, wholeDeck);
          });
    co_await writing;
}

QString AppModel::lastPushFolder() const
{
    return supportFolder().subfolder(QStringLiteral("LastPush"));
}

// Blocking counterpart of writeCardFilesInBackground: the files are written on the caller's
// thread.
void AppModel::writeCardFiles(const std::vector<DrawnCard>& cards, bool wholeDeck) const
{
    korvel::writeCardFiles(lastPushFolder(), cards, wholeDeck);
}

QCoro::Task<> AppModel::renderPreviews(bool sample)
{
    // If the model is destroyed during the snapshot await, the QPointer becomes null and the
    // coroutine returns before touching any member.
    QPointer<AppModel> guard(this);
    setRenderingPreviews(true);
    const std::vector<CardKind> kinds = m_settings.activeCardKinds();
    // A local shared_ptr keeps the runner alive across the await, even if m_updates is replaced
    // meanwhile.
    std::shared_ptr<UpdateRunner> runner = m_updates;
    const DashSnapshot snapshot = co_await runner->gatherSnapshot(kinds, now(), std::nullopt, sample);
    if (!guard)
        co_return;
    // This draw runs synchronously on the model's thread, not on the drawing pool.
    DrawnDeck deck = drawCards(kinds, snapshot);
    // The snapshot's notes come first, then the deck's own notes.
    QStringList notes(snapshot.notes.begin(), snapshot.notes.end());
    for (const QString& note : deck.notes)
        notes << note;
    setPreviews(deck.cards);
    setPreviewNotes(notes);
    setRenderingPreviews(false);
}

QStringList AppModel::missingAccess(const DashSettings& settings, const CardKinds& kinds) const
{
    SourceAccess access;
    access.events = calendars().eventAccess();
    access.reminders = calendars().reminderAccess();
    // With no picturesReadable callback set, pictures count as readable.
    access.picturesReadable = m_collaborators.picturesReadable ? m_collaborators.picturesReadable() : true;
    return korvel::missingAccess(settings, kinds, access);
}

QString AppModel::renderCacheKey(const QUuid& channelID, const std::vector<CardKind>& kinds)
{
    QStringList names;
    for (CardKind kind : kinds)
        names << kind.rawValueString();
    // The key is the upper-case channel UUID without braces, then '|', then the kinds' raw values
    // joined by commas. Order matters: the same kinds listed in another order give another key.
    return channelID.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('|') + names.join(QLatin1Char(','));
}

const AppModel::CachedRender* AppModel::cachedRender(const QString& key) const
{
    auto it = m_renderCache.find(key);
    // Returns null when the key has no entry.
    return it == m_renderCache.end() ? nullptr : &it->second;
}

void AppModel::cacheRender(const QString& key, CachedRender render)
{
    // Renders are stored only while m_cachingRenders is set, which tick does for the length of a
    // pass; at other times the render is dropped.
    if (m_cachingRenders)
        m_renderCache[key] = std::move(render);
}

} // namespace korvel
