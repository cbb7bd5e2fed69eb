/*
 * Reads, writes and hashes a FrameRef. Reading needs host and name and takes mac only when
 * present; writing leaves out an absent mac.
 */
#include "TessiroKorvel/model/FrameRef.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

FrameRef FrameRef::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    return FrameRef { reader.required<QString>("host"), reader.required<QString>("name"),
        reader.optional<QString>("mac") };
}

Json FrameRef::toJson() const
{
    return JsonWriter().add("host", host).add("name", name).addOptional("mac", mac).take();
}

size_t qHash(const FrameRef& value, size_t seed) noexcept
{
    // An absent mac and a present empty one hash apart, because HashFeed feeds the optional's
    // presence before its value.
    return (HashFeed(seed) << value.host << value.name << value.mac).value();
}

} // namespace korvel
