/*
 * Reads an ImmichChoice strictly, so a record missing id or name fails. It writes both keys and
 * hashes them in field order.
 */
#include "TessiroKorvel/model/ImmichChoice.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

ImmichChoice ImmichChoice::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    return ImmichChoice { reader.required<QString>("id"), reader.required<QString>("name") };
}

Json ImmichChoice::toJson() const
{
    return JsonWriter().add("id", id).add("name", name).take();
}

size_t qHash(const ImmichChoice& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.id << value.name).value();
}

} // namespace korvel
