#pragma once

#include "platform/JsonCodec.h"

namespace korvel {

// An album or a person picked on the Immich server.
struct ImmichChoice
{
    QString id; // the server's id
    QString name;

    bool operator==(const ImmichChoice&) const = default;

    // Strict.
    static ImmichChoice fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const ImmichChoice& value, size_t seed = 0) noexcept;

} // namespace korvel
