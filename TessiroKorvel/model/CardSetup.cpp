/*
 * Converts a card's options to and from JSON and hashes them over every field. Reading is lenient:
 * each flag falls back to a default of its own when it cannot be read, and the look stays empty
 * unless one is stored.
 */
#include "TessiroKorvel/model/CardSetup.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

CardSetup CardSetup::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    CardSetup setup;
    setup.look = reader.lenientOptional<CardLook>("look");
    // These fallbacks repeat the header's initialisers and must be kept in step with them, with qr
    // the one exception.
    setup.weather = reader.lenient<bool>("weather", true);
    setup.countdowns = reader.lenient<bool>("countdowns", true);
    setup.updated = reader.lenient<bool>("updated", true);
    // Falls back to true, while a default-made setup has qr false: a stored setup without qr reads
    // as showing the QR code, but a fresh setup does not.
    setup.qr = reader.lenient<bool>("qr", true);
    setup.names = reader.lenient<bool>("names", true);
    setup.dueDates = reader.lenient<bool>("dueDates", true);
    setup.rain = reader.lenient<bool>("rain", true);
    setup.sources = reader.lenient<bool>("sources", true);
    setup.date = reader.lenient<bool>("date", true);
    setup.upcoming = reader.lenient<bool>("upcoming", true);
    setup.detailed = reader.lenient<bool>("detailed", false);
    // When missing it reads as 0, the current month; a stored 2 means two months ahead.
    setup.monthOffset = reader.lenient<int>("monthOffset", 0);
    return setup;
}

Json CardSetup::toJson() const
{
    // Writes every field, qr included, so a setup that has been saved reads back as it was rather
    // than through the fallbacks.
    return JsonWriter()
        .addOptional("look", look)
        .add("weather", weather)
        .add("countdowns", countdowns)
        .add("updated", updated)
        .add("qr", qr)
        .add("names", names)
        .add("dueDates", dueDates)
        .add("rain", rain)
        .add("sources", sources)
        .add("date", date)
        .add("upcoming", upcoming)
        .add("detailed", detailed)
        .add("monthOffset", monthOffset)
        .take();
}

size_t qHash(const CardSetup& value, size_t seed) noexcept
{
    // Covers the same fields as equality, in declaration order.
    return (HashFeed(seed) << value.look << value.weather << value.countdowns << value.updated << value.qr
                           << value.names << value.dueDates << value.rain << value.sources << value.date
                           << value.upcoming << value.detailed << value.monthOffset)
        .value();
}

} // namespace korvel
