/*
 * Turns a snapshot's cards into DrawnCards on a few threads, and writes the results out as files
 * and thumbnails. drawCards first decides, in kind order, which kinds can be drawn. It then has
 * workers pull indices from a shared atomic counter and fill per-index slots, so a final pass can
 * rebuild the deck and its notes in the order of the kinds. makeThumbnail and writeCardFiles work
 * on the finished cards.
 */
#include "TessiroKorvel/app/CardDrawing.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

namespace korvel {

namespace {

const QString photoSkipped
    = QStringLiteral("Photo card skipped: choose where pictures come from in Sources › Pictures.");

// At most this many cards are drawn at once. Each holds up to two full-size bitmaps (33 MB
// each) while it is drawn and encoded: three keep a deck's peak under 300 MB.
constexpr int maxDrawingWorkers = 3;

} // namespace

// The result is the least of the card count, the core count and 3. The core count is at least 1,
// because hardware_concurrency reports 0 when unknown. Zero cards give 0.
int drawingWorkers(std::size_t cards)
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::min<std::size_t>({ cards, std::size_t(cores), std::size_t(maxDrawingWorkers) }));
}

DrawnDeck drawCards(const std::vector<CardKind>& kinds, const DashSnapshot& snapshot, const LocalCalendar& calendar,
    const CardRendererFunction& renderer, int workers)
{
    // An empty renderer falls back to renderCard. The conditional yields a temporary bound to the
    // const reference, so it lives until drawCards returns.
    const CardRendererFunction& render
        = renderer ? renderer : CardRendererFunction([](CardKind kind, const DashSnapshot& s, const LocalCalendar& c) {
              return renderCard(kind, s, c);
          });
    // There is one slot per kind for a card and one for a note. Each index is written by only one
    // worker, so no lock guards them.
    std::vector<std::optional<DrawnCard>> drawn(kinds.size());
    std::vector<std::optional<QString>> notes(kinds.size());
    std::vector<std::size_t> toDraw;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const CardKind kind = kinds[i];
        const bool hasPicture = snapshot.backgrounds.contains(kind);
        // The photo card without its picture gets a note. Other picture and web-slide kinds
        // without one are dropped silently.
        if (kind == CardKind::photo && !hasPicture) {
            notes[i] = photoSkipped;
            continue;
        }
        // A picture or a web page that did not come is simply left out.
        if ((kind.isPicture() || snapshot.settings.webSlideForKind(kind)) && !hasPicture)
            continue;
        toDraw.push_back(i);
    }

    std::atomic<std::size_t> next { 0 };
    auto work = [&] {
        // Each pass takes a distinct position from the atomic counter, and a worker stops once the
        // counter runs past the list. For example, three workers and five cards take 0, 1 and 2,
        // then 3 and 4, in whatever order they finish.
        for (std::size_t taken = next++; taken < toDraw.size(); taken = next++) {
            const std::size_t i = toDraw[taken];
            std::optional<RenderedCard> card;
            // Anything thrown by the renderer, like an empty result, becomes the "<title> card
            // failed to draw." note.
            try {
                card = render(kinds[i], snapshot, calendar);
            } catch (...) {
            }
            if (card)
                drawn[i] = DrawnCard::fromRendered(std::move(*card));
            else
                notes[i] = kinds[i].title() + QStringLiteral(" card failed to draw.");
        }
    };
    // A positive `workers` is capped at the card count. Either way at least one worker runs, and
    // that one is the calling thread itself.
    const int count = std::max(1, workers > 0 ? std::min(workers, int(toDraw.size())) : drawingWorkers(toDraw.size()));
    {
        // Threads of their own, not Qt's pool: the painter hands work to that pool and waits.
        std::vector<std::jthread> threads;
        // Threads start at 1 because the calling thread is worker 0. The jthreads join when the
        // block ends, before the slots are read.
        for (int t = 1; t < count; ++t)
            threads.emplace_back(work);
        work();
    }

    DrawnDeck deck;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (drawn[i])
            deck.cards.push_back(std::move(*drawn[i]));
        if (notes[i])
            deck.notes.push_back(std::move(*notes[i]));
    }
    return deck;
}

std::optional<QImage> makeThumbnail(const QImage& picture, int width)
{
    if (picture.isNull() || width <= 0)
        return std::nullopt;
    // For example, width 320 gives a 320 × 180 bitmap, and the picture is stretched to fill it
    // whatever its own shape.
    QImage out(width, width * 9 / 16, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return std::nullopt;
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(out.rect(), picture);
    painter.end();
    return out;
}

QString cardFileName(CardKind kind)
{
    // For example, a kind at index 2 becomes "3-", then its raw value, then ".jpg".
    return QString::number(kind.index() + 1) + QLatin1Char('-') + kind.rawValueString() + QStringLiteral(".jpg");
}

void writeCardFiles(const QString& folder, const std::vector<DrawnCard>& cards, bool wholeDeck)
{
    QDir dir(folder);
    for (const DrawnCard& card : cards) {
        const QString suffix = QLatin1Char('-') + card.kind.rawValueString() + QStringLiteral(".jpg");
        // Old files go first. A whole deck clears every file in the folder, hidden and system ones
        // included. A partial push removes only files ending in "-<kind>.jpg" for the kinds drawn,
        // whatever number prefix they carry.
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (wholeDeck || entry.endsWith(suffix))
                dir.remove(entry);
        }
    }
    for (const DrawnCard& card : cards) {
        QFile file(dir.filePath(cardFileName(card.kind)));
        // A file that cannot be opened is skipped, and the result of the write is not checked.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(card.jpeg);
    }
}

} // namespace korvel
