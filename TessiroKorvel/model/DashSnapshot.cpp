#include "TessiroKorvel/model/DashSnapshot.h"

#include <algorithm>

namespace korvel {

namespace {

// Spaces and tabs; line breaks are not trimmed.
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

bool isBlankText(const QString& text)
{
    return std::all_of(text.begin(), text.end(), isBlank);
}

} // namespace

bool DashSnapshot::isEvening(const LocalCalendar& calendar) const
{
    if (evening)
        return *evening;
    if (weather && weather->sunrise && weather->sunset && calendar.isSameDay(*weather->sunrise, now))
        return now < *weather->sunrise || now >= *weather->sunset;
    const int hour = calendar.hour(now);
    return hour < 7 || hour >= 19;
}

CardLook DashSnapshot::lookForCard(CardKind kind, const LocalCalendar& calendar) const
{
    CardLook base = settings.look;
    if (kind.isGlance()) {
        const std::size_t position = std::size_t(kind.positionInGroup().value_or(0));
        if (position >= 1 && position <= settings.deck.size() && settings.deck[position - 1].look)
            base = *settings.deck[position - 1].look;
    } else if (!kind.isPicture() && !kind.isWeb()) {
        if (const std::optional<CardLook> own = settings.setupForKind(kind).look)
            base = *own;
    }
    if (base.evening && isEvening(calendar))
        base.paper = *base.evening;
    return base;
}

std::vector<CountdownLine> DashSnapshot::countdownLines(const LocalCalendar& calendar) const
{
    std::vector<Countdown> countdowns = settings.countdowns;
    std::stable_sort(
        countdowns.begin(), countdowns.end(), [](const Countdown& a, const Countdown& b) { return a.date < b.date; });
    std::vector<CountdownLine> lines;
    for (const Countdown& countdown : countdowns) {
        const std::optional<int> count = wholeDaysBetween(countdown.date, now, calendar);
        if (!count)
            continue; // the day is past
        const int days = *count;
        const QString name = isBlankText(countdown.title) ? QStringLiteral("the big day") : countdown.title;
        if (days == 0)
            lines.push_back({ QStringLiteral("Today"), QStringLiteral("· ") + name });
        else if (days == 1)
            lines.push_back({ QStringLiteral("Tomorrow"), QStringLiteral("· ") + name });
        else
            lines.push_back({ QString::number(days), QStringLiteral("days until ") + name });
    }
    return lines;
}

DashSnapshot DashSnapshot::adaptedForDeckCard(CardKind target, CardKind source, const DeckCard& card) const
{
    DashSnapshot copy = *this;
    CardSetup setup = card.options;
    setup.look = card.look;
    setup.weather = card.face.corner == Complication::weather;
    setup.countdowns = card.face.footLeft == Complication::countdown || card.face.footRight == Complication::countdown;
    setup.updated = card.face.footLeft == Complication::updated || card.face.footRight == Complication::updated;
    copy.settings.cardSetups.insert_or_assign(target.rawValueString(), setup);
    copy.settings.imagePlacement
        = card.style == GlanceStyle::alongside ? ImagePlacement::alongside : ImagePlacement::behind;
    copy.backgrounds.erase(target);
    if (card.style != GlanceStyle::paper) {
        if (const auto it = backgrounds.find(source); it != backgrounds.end())
            copy.backgrounds.insert_or_assign(target, it->second);
    }
    return copy;
}

} // namespace korvel
