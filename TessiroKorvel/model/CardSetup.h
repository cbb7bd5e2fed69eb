#pragma once

#include "TessiroKorvel/model/CardLook.h"

#include <optional>

namespace korvel {

// A card's options: an optional look of its own and what the card shows.
// A default-made setup is the default card options.
struct CardSetup
{
    std::optional<CardLook> look;
    bool weather = true;
    bool countdowns = true;
    bool updated = true;
    bool qr = false; // read as true when a stored setup lacks it
    bool names = true;
    bool dueDates = true;
    bool rain = true;
    bool sources = true;
    bool date = true;
    bool upcoming = true;
    bool detailed = false;
    int monthOffset = 0; // months from the current one

    bool operator==(const CardSetup&) const = default;

    // Lenient: only the object itself must be there.
    static CardSetup fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const CardSetup& value, size_t seed = 0) noexcept;

} // namespace korvel
