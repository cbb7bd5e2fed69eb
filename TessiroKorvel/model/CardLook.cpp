/*
 * Converts a card look to and from JSON and hashes it. Reading is lenient member by member: a
 * member that is missing or unreadable takes the default look's value instead of failing the whole
 * read.
 */
#include "TessiroKorvel/model/CardLook.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

CardLook CardLook::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // A default-made look supplies each member's fallback, so the defaults are set only by the
    // header's initialisers.
    const CardLook fallback;
    CardLook look;
    look.paper = reader.lenient<Paper>("paper", fallback.paper);
    // Has no fallback value; when the entry is absent the look has no evening paper.
    look.evening = reader.lenientOptional<Paper>("evening");
    look.ink = reader.lenient<Ink>("ink", fallback.ink);
    look.type = reader.lenient<CardType>("type", fallback.type);
    look.size = reader.lenient<CardSize>("size", fallback.size);
    look.finish = reader.lenient<Finish>("finish", fallback.finish);
    return look;
}

Json CardLook::toJson() const
{
    return JsonWriter()
        .add("paper", paper)
        .addOptional("evening", evening)
        .add("ink", ink)
        .add("type", type)
        .add("size", size)
        .add("finish", finish)
        .take();
}

size_t qHash(const CardLook& value, size_t seed) noexcept
{
    // Hashes the same six fields that equality compares, so equal looks hash alike.
    return (HashFeed(seed) << value.paper << value.evening << value.ink << value.type << value.size << value.finish)
        .value();
}

} // namespace korvel
