#include "TessiroKorvel/model/ImmichChoice.h"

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

} // namespace korvel
