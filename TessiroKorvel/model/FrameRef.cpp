#include "TessiroKorvel/model/FrameRef.h"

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

} // namespace korvel
