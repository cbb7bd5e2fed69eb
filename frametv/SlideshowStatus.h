#pragma once

#include <QString>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantrel {

// A Frame's Art Mode slideshow: minutes between pictures (none: off), order
// and the category it plays.
struct SlideshowStatus
{
    std::optional<qint64> minutes;
    bool shuffle = false;
    QString categoryID;

    // The only intervals the library sets: 3 min, 15 min, 1 h, 12 h, a day, a week.
    static const std::vector<qint64> offeredMinutes;

    // Reads the reply to "get_slideshow_status"; never fails.
    static SlideshowStatus parse(const nlohmann::json& reply);

    bool operator==(const SlideshowStatus&) const = default;
};

} // namespace vantrel
