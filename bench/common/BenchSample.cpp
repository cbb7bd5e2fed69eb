/*
 * Builds the inputs the drawing benchmarks share: a stopwatch reading in seconds, a sample
 * snapshot fixed at one moment with a picture behind the photo card, and the starter deck cards
 * that draw.
 */
#include "bench/common/BenchSample.h"

#include "TessiroKorvel/model/SamplePicture.h"

namespace korvel::bench {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

DashSnapshot sampleSnapshot(const LocalCalendar& calendar)
{
    const Moment now = *calendar.date(2026, 10, 14, 10, 0);
    DashSnapshot snapshot = DashSnapshot::makeSample(DashSettings::defaults(), now, calendar);
    if (std::optional<QImage> picture = drawSamplePicture(0, false))
        snapshot.backgrounds[CardKind::photo] = *picture;
    return snapshot;
}

std::vector<DeckCard> drawnStarters()
{
    std::vector<DeckCard> starters;
    for (const auto starter : DeckCard::Starter::allCases()) {
        const DeckCard card = DeckCard::fromStarter(starter);
        const std::optional<CardKind> plain = card.plainKind();
        // A starter with a plain kind is kept unless that kind is the month; one without a plain
        // kind is kept only when its style is the picture style.
        if (plain ? *plain != CardKind::month : card.style == GlanceStyle::picture)
            starters.push_back(card);
    }
    return starters;
}

} // namespace korvel::bench
