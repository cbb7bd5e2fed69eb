#pragma once

#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QHashFunctions>
#include <QString>

namespace korvel {

// One calendar event as the cards draw it; made by the sources, kept in memory only.
struct DashEvent
{
    QString id;
    QString title;
    Moment start;
    Moment end;
    bool isAllDay = false;
    QString colorHex;
    bool busyOnly = false;
    QString location;
    QString category;
    QString calendar;

    // Whether the nights-away list keeps this event.
    bool outingCategory(const LocalCalendar& calendar = LocalCalendar()) const;

    bool operator==(const DashEvent&) const = default;
};

size_t qHash(const DashEvent& event, size_t seed = 0) noexcept;

} // namespace korvel
