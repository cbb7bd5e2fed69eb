#include "TessiroKorvel/model/Complication.h"

namespace korvel {

QString Complication::title() const
{
    switch (value()) {
    case comingUp:
        return QStringLiteral("Coming up");
    case today:
        return QStringLiteral("Today");
    case week:
        return QStringLiteral("This week");
    case month:
        return QStringLiteral("Month");
    case todo:
        return QStringLiteral("To-do list");
    case news:
        return QStringLiteral("News");
    case forecast:
        return QStringLiteral("Forecast");
    case countdowns:
        return QStringLiteral("Countdowns");
    case weather:
        return QStringLiteral("Weather");
    case nextEvent:
        return QStringLiteral("Next event");
    case todoCount:
        return QStringLiteral("To-do count");
    case sun:
        return QStringLiteral("Sunrise or sunset");
    case countdown:
        return QStringLiteral("Countdown");
    case updated:
        return QStringLiteral("Updated time");
    case none:
        // none has a title and symbol of its own; the empty string is left for values outside the
        // cases.
        return QStringLiteral("Nothing");
    }
    // Empty only for a value outside the enum.
    return QString();
}

QString Complication::symbolName() const
{
    switch (value()) {
    case comingUp:
        return QStringLiteral("calendar.day.timeline.left");
    case today:
        return QStringLiteral("list.bullet.rectangle");
    case week:
        return QStringLiteral("calendar");
    case month:
        return QStringLiteral("calendar.badge.clock");
    case todo:
        return QStringLiteral("checklist");
    case news:
        return QStringLiteral("newspaper");
    case forecast:
        return QStringLiteral("cloud.sun.rain");
    case countdowns:
        return QStringLiteral("hourglass");
    case weather:
        return QStringLiteral("cloud.sun");
    case nextEvent:
        return QStringLiteral("clock");
    case todoCount:
        return QStringLiteral("checkmark.circle");
    case sun:
        // One symbol serves the sun complication whether it shows sunrise or sunset.
        return QStringLiteral("sunset");
    case countdown:
        return QStringLiteral("hourglass.bottomhalf.filled");
    case updated:
        return QStringLiteral("arrow.clockwise");
    case none:
        return QStringLiteral("circle.dashed");
    }
    // Empty only for a value outside the enum.
    return QString();
}

} // namespace korvel
