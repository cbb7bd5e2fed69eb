/*
 * Reads and writes an Apple TV reference as a JSON object, and hashes it over all four fields.
 */
#include "TessiroKorvel/model/AppleTVRef.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

AppleTVRef AppleTVRef::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // Service, tvid and airplay must be present, so a missing one fails the whole read; only
    // address may be absent.
    return AppleTVRef { reader.required<QString>("service"), reader.required<QString>("tvid"),
        reader.required<QString>("airplay"), reader.optional<QString>("address") };
}

Json AppleTVRef::toJson() const
{
    return JsonWriter()
        .add("service", service)
        .add("tvid", tvid)
        .add("airplay", airplay)
        .addOptional("address", address)
        .take();
}

size_t qHash(const AppleTVRef& value, size_t seed) noexcept
{
    // Feeds the fields in declaration order; equal references always hash alike, since equality
    // compares these same four fields.
    return (HashFeed(seed) << value.service << value.tvid << value.airplay << value.address).value();
}

} // namespace korvel
