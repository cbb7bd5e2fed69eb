#pragma once

#include "platform/JsonCodec.h"
#include "platform/Uuid.h"

namespace korvel {

// A web page drawn as a card.
struct WebSlide
{
    QUuid id = Uuid::random();
    QString name;
    QString url; // as typed; checked with parseWebAddress before use
    bool enabled = true;
    int refreshMinutes = 30;

    // "Every 30 min", "Every 2 h".
    static QString paceLabel(int minutes);

    bool operator==(const WebSlide&) const = default;

    // Lenient: only the object itself must be there.
    static WebSlide fromJson(const Json& json, const JsonPath& path);
    Json toJson() const;
};

// Over the same fields as equality.
size_t qHash(const WebSlide& value, size_t seed = 0) noexcept;

} // namespace korvel
