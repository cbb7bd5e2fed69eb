#pragma once

#include "TessiroKorvel/app/CalendarService.h"
#include "TessiroKorvel/model/DashSettings.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace korvel {

// What the program may read right now.
struct SourceAccess
{
    CalendarService::Access events = CalendarService::Access::notDetermined;
    CalendarService::Access reminders = CalendarService::Access::notDetermined;
    bool picturesReadable = false; // the Pictures folder, which stands for the photo library
};

// The data the cards of `kinds` (none: the settings' active kinds) need and may not read:
// "Calendars", "Reminders", "Photos", in that order. Only sources the user chose count.
QStringList missingAccess(
    const DashSettings& settings, const std::optional<std::vector<CardKind>>& kinds, const SourceAccess& access);

} // namespace korvel
