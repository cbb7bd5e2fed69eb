/*
 * Builds a PhotoSource's key text, and reads, writes and hashes a PhotoSource. Reading requires
 * kind and name and takes ref only when present.
 */
#include "TessiroKorvel/model/PhotoSource.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

QString PhotoSource::keyText() const
{
    // With a ref, gives the kind's raw text, a colon, then the ref, as in album:ID. Without one,
    // gives the raw text alone. A ref that is present but empty still gets the colon, as in
    // album:.
    return ref ? kind.rawValueString() + QLatin1Char(':') + *ref : kind.rawValueString();
}

PhotoSource PhotoSource::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    return PhotoSource { reader.required<Kind>("kind"), reader.optional<QString>("ref"),
        reader.required<QString>("name") };
}

Json PhotoSource::toJson() const
{
    return JsonWriter().add("kind", kind).addOptional("ref", ref).add("name", name).take();
}

size_t qHash(const PhotoSource& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.kind << value.ref << value.name).value();
}

} // namespace korvel
