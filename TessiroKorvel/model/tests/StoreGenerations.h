#pragma once

#include "TessiroKorvel/model/DashSettings.h"
#include "TessiroKorvel/model/DashState.h"

namespace korvel::testing {

// Numbered documents that the store writer saves and the tests expect, the same in both
// processes; their sizes run from under 1 KiB to 5 KiB.

inline DashSettings settingsOfGeneration(int generation)
{
    DashSettings settings = DashSettings::defaults(LocalCalendar(QStringLiteral("UTC"), QStringLiteral("de_DE")));
    settings.deck.clear(); // the default deck's ids differ from process to process
    settings.refreshMinutes = 1 + generation % 120;
    for (int i = 0; i < generation % 4 * 80; ++i)
        settings.calendarIDs.push_back(QStringLiteral("calendar-%1-%2").arg(generation).arg(i));
    return settings;
}

inline DashState stateOfGeneration(int generation)
{
    DashState state;
    state.lastSummary = QStringLiteral("Push %1").arg(generation);
    for (int i = 0; i < (generation + 2) % 4 * 90; ++i)
        state.pendingDelete.push_back(QStringLiteral("MY_F%1_%2").arg(generation).arg(i));
    return state;
}

} // namespace korvel::testing
