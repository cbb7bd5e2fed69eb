#pragma once

#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/CardLook.h"
#include "TessiroKorvel/model/CountdownLine.h"
#include "TessiroKorvel/model/DashEvent.h"
#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/DeckCard.h"
#include "TessiroKorvel/model/Headline.h"
#include "TessiroKorvel/model/TodoItem.h"
#include "TessiroKorvel/model/TodoPerson.h"
#include "TessiroKorvel/model/WeatherReport.h"
#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QImage>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace korvel {

// Everything one drawing pass reads. Built once by its producer, then only read, from
// any thread; pictures are shared, not copied.
struct DashSnapshot
{
    Moment now; // today, tomorrow, day counts and the evening are taken from it
    std::vector<DashEvent> events; // the coming days
    std::optional<WeatherReport> weather;
    DashSettings settings;
    std::vector<TodoItem> todos;
    QString todoTitle = QStringLiteral("To do");
    std::map<CardKind, QImage> backgrounds;
    std::map<CardKind, std::vector<QImage>> collages;
    std::vector<Headline> headlines;
    std::vector<DashEvent> monthEvents; // a longer window, for the month views
    std::vector<QString> notes; // for previews: data that was missing or failed
    std::optional<bool> evening; // a fixed answer to the evening test

    // Whether the cards are drawn in their evening state: the fixed answer, else the
    // sun when today's sunrise and sunset are known, else 19:00 to 06:59.
    bool isEvening(const LocalCalendar& calendar = LocalCalendar()) const;
    // The look the card of `kind` is drawn in, its paper already switched for the evening.
    CardLook lookForCard(CardKind kind, const LocalCalendar& calendar = LocalCalendar()) const;
    // The tags of the countdowns still ahead, soonest first.
    std::vector<CountdownLine> countdownLines(const LocalCalendar& calendar = LocalCalendar()) const;
    // A copy with which the basic view of `target` draws `card`, which stands behind `source`.
    DashSnapshot adaptedForDeckCard(CardKind target, CardKind source, const DeckCard& card) const;

    // A realistic household's week around `now`, for previews before any source is set up.
    static DashSnapshot makeSample(
        const DashSettings& settings, Moment now, const LocalCalendar& calendar = LocalCalendar());
    // The sample's four people; made once, the same all run long.
    static const std::vector<TodoPerson>& samplePeople();
};

} // namespace korvel
