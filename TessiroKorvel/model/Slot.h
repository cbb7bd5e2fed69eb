#pragma once

#include "platform/JsonCodec.h"
#include "platform/Uuid.h"

#include <set>

namespace korvel {

// One change of a screen's weekly timetable: from `minute` on each of `days`, show `channel`.
struct Slot
{
    QUuid id = Uuid::random();
    std::set<int> days; // 1 = Sunday … 7 = Saturday
    int minute = 0; // of the day, 0 to 1439
    QUuid channel;

    static const std::set<int>& everyDay();
    static const std::set<int>& weekdays();
    static const std::set<int>& weekends();

    bool operator==(const Slot&) const = default;

    // Strict.
    static Slot fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const Slot& value, size_t seed = 0) noexcept;

} // namespace korvel
