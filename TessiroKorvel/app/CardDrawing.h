#pragma once

#include "TessiroKorvel/app/DrawnCard.h"
#include "TessiroKorvel/model/DashSnapshot.h"
#include "platform/LocalCalendar.h"

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace korvel {

// Draws one card; called from several threads at once, so it must keep no shared state.
using CardRendererFunction
    = std::function<std::optional<RenderedCard>(CardKind kind, const DashSnapshot& snapshot, const LocalCalendar&)>;

struct DrawnDeck
{
    std::vector<DrawnCard> cards; // in the order of the kinds asked for
    std::vector<QString> notes; // what could not be drawn, in the same order
};

// Draws the cards of one snapshot on `workers` threads of their own (0: as many as
// `drawingWorkers` says) and keeps each as a DrawnCard. The result is the same, in the same
// order, as drawing one card after another: a card without its picture is skipped (the
// photo card with a note), one that fails to draw becomes a note.
DrawnDeck drawCards(const std::vector<CardKind>& kinds, const DashSnapshot& snapshot, const LocalCalendar& calendar,
    const CardRendererFunction& renderer = {}, int workers = 0);

// Each worker holds one or two full-size bitmaps while it draws, so the count bounds the
// memory a deck takes as much as the time.
int drawingWorkers(std::size_t cards);

// `picture` stretched onto a width × (width × 9 / 16) bitmap; none for no picture or width.
std::optional<QImage> makeThumbnail(const QImage& picture, int width);

// "<n>-<kind>.jpg", n the kind's place among all card kinds counting from 1.
QString cardFileName(CardKind kind);

// Keeps `folder` in step with the cards last drawn for a push: a whole deck replaces every
// file, some kinds only their own files. Failures are ignored: the files are a convenience.
void writeCardFiles(const QString& folder, const std::vector<DrawnCard>& cards, bool wholeDeck);

} // namespace korvel
