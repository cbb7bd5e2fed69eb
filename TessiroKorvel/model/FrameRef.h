#pragma once

#include "platform/JsonCodec.h"

#include <optional>

namespace korvel {

// How a Frame TV is reached.
struct FrameRef
{
    QString host; // empty: the screen has no TV address yet
    QString name;
    std::optional<QString> mac; // for Wake-on-LAN

    bool operator==(const FrameRef&) const = default;

    // Strict.
    static FrameRef fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const FrameRef& value, size_t seed = 0) noexcept;

} // namespace korvel
