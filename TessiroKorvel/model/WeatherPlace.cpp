/*
 * Serves a saved weather place in several ways. It builds a display label and a text key made from
 * the coordinates alone, and it checks that both coordinates are finite. It also reads and writes
 * the place as JSON and hashes all four fields. Two places with the same coordinates but different
 * names get the same identity text while still comparing unequal.
 */
#include "TessiroKorvel/model/WeatherPlace.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace korvel {
namespace {

// The shortest decimal text that reads back to the same number.
QString shortest(double value)
{
    char buffer[32];
    // std::to_chars called with no precision writes the shortest form that reads back exactly, so
    // 52.52 stays "52.52". Its output is plain ASCII, which makes Latin-1 decoding enough.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

QString WeatherPlace::label() const
{
    return detail.isEmpty() ? name : name + QStringLiteral(", ") + detail;
}

QString WeatherPlace::identityText() const
{
    // Only the coordinates enter the key, and a minus sign is kept, e.g. -33.87 and 151.21 give
    // "-33.87,151.21".
    return shortest(latitude) + QLatin1Char(',') + shortest(longitude);
}

bool WeatherPlace::hasFiniteCoordinates() const
{
    // A NaN or an infinity in either coordinate makes this false.
    return std::isfinite(latitude) && std::isfinite(longitude);
}

WeatherPlace WeatherPlace::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // All four keys go through required, in the struct's field order, because the braces
    // initialise the aggregate by position.
    return WeatherPlace {
        reader.required<QString>("name"),
        reader.required<QString>("detail"),
        reader.required<double>("latitude"),
        reader.required<double>("longitude"),
    };
}

Json WeatherPlace::toJson() const
{
    return JsonWriter()
        .add("name", name)
        .add("detail", detail)
        .add("latitude", latitude)
        .add("longitude", longitude)
        .take();
}

size_t qHash(const WeatherPlace& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.name << value.detail << value.latitude << value.longitude).value();
}

} // namespace korvel
