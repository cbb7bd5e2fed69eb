#pragma once

#include "platform/JsonCodec.h"
#include "platform/Uuid.h"

namespace korvel {

// A subscribed iCalendar feed.
struct ICSSubscription
{
    QUuid id = Uuid::random();
    QString name;
    QString url;
    bool enabled = true;
    bool busyOnly = false; // its events never show their titles
    QString colorHex = QStringLiteral("#4A7FB5");
    bool monthOnly = false; // its events appear on the month card only

    bool operator==(const ICSSubscription&) const = default;

    // Lenient: only the object itself must be there.
    static ICSSubscription fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const ICSSubscription& value, size_t seed = 0) noexcept;

} // namespace korvel
