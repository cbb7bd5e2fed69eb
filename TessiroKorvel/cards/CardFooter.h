#pragma once

#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace korvel {

// The nearest whole number, halves away from zero; none for a value that is not finite or
// does not fit 64 bits, which the cards then treat as absent.
std::optional<std::int64_t> roundedWhole(double value);

// The short clock text of agenda rows: "9a", "9:30p" on a 12-hour locale, "9:00" otherwise.
QString compactTimeText(Moment moment, const LocalCalendar& calendar);

// A temperature as a whole number with the degree sign, "22°"; an em dash when not finite.
QString degreesText(double temperature);

} // namespace korvel

#include "TessiroKorvel/cards/layout/View.h"
#include "TessiroKorvel/model/CardKind.h"
#include "TessiroKorvel/model/CountdownLine.h"

#include <vector>

namespace korvel {

struct DashSnapshot;

// The bottom strip of every basic card: countdown tags on the left, the update time and
// the credit of the weather's provider on the right.
struct CardFooter
{
    Moment now;
    std::vector<CountdownLine> countdowns;
    bool updated = false;
    bool weatherMark = false; // the card shows weather, so its provider is credited
    bool weatherFromApple = false; // the system weather service's mark, else the forecast service's credit

    static CardFooter forCard(const DashSnapshot& snapshot, CardKind kind, const LocalCalendar& calendar);
    layout::View body() const;
};

// The first one or two countdown tags that fit the offered width, leading-aligned.
layout::View CountdownTags(const std::vector<CountdownLine>& lines, double scale);
layout::View CountdownTag(const CountdownLine& line, double scale);
layout::View AppleWeatherMark(double size);
// The forecast service's credit, in the mark's place and style.
layout::View OpenMeteoCredit(double size);

} // namespace korvel
