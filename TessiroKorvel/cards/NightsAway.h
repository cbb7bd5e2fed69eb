#pragma once

#include "platform/LocalCalendar.h"
#include "platform/Moment.h"

#include <QString>
#include <vector>

namespace korvel {

struct DashSnapshot;

// The stays away from home (camps, trips, anything over a night) under way or beginning
// within the next months, worded for the month card's column.
struct NightsAway
{
    struct Row
    {
        QString id;
        QString when; // "Jun 3–6"
        QString title; // under the privacy setting, "Away" when it hides an all-day title
        QString detail; // the place and the nights
        QString colorHex;
        bool muted = false;
    };

    std::vector<Row> rows; // in start order
    int overflow = 0; // stays without a row
    QString empty; // shown when `rows` is empty

    // At most `maxRows` lines: with more stays than that, the last line tells how many more.
    static NightsAway make(const DashSnapshot& snapshot, int months, int maxRows, const LocalCalendar& calendar);
    // The dates of a stay from its first to its last day.
    static QString whenText(Moment firstDay, Moment lastDay, const LocalCalendar& calendar);
};

} // namespace korvel
