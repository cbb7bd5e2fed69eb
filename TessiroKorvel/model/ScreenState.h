#pragma once

#include "platform/JsonCodec.h"

#include <QUuid>
#include <optional>

namespace korvel {

// What the program last did on one screen; absent means it has not happened yet.
// Kept in the push bookkeeping file, whose dates are ISO 8601 text.
struct ScreenState
{
    std::optional<QUuid> channelID; // last switched to successfully
    std::optional<Moment> appliedAt;
    std::optional<QUuid> wantedID; // set when a switch begins, kept when it fails
    std::optional<Moment> switchFailedAt;
    std::optional<Moment> lastAttempt; // of a push
    std::optional<Moment> lastSuccess; // equals lastAttempt after a success
    std::optional<QString> lastSummary;
    std::optional<QString> lastError;
    std::optional<QString> todoSignature;

    bool operator==(const ScreenState&) const = default;

    // Every key may be missing or null; a value of the wrong type fails.
    static ScreenState fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

} // namespace korvel
