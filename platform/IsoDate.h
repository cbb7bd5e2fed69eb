#pragma once

#include "platform/JsonCodec.h"
#include "platform/Moment.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace korvel {

// RFC 3339 internet date-times, as files that keep dates as text write them.
class IsoDate
{
public:
    // UTC with whole seconds (the fraction dropped) and a trailing Z: "2025-03-01T07:30:00Z".
    static QString format(Moment moment);
    // "YYYY-MM-DDTHH:MM:SS", an optional fraction, then "Z" or an offset "±HH:MM".
    static std::optional<Moment> parse(QStringView text);

    // As a JSON codec: `reader.optional<Moment, IsoDate>("lastAttempt")`.
    static Moment read(const Json& json, const JsonPath& path);
    static Json write(Moment moment) { return format(moment).toStdString(); }
};

} // namespace korvel
