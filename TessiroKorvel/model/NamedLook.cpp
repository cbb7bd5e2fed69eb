/*
 * Holds the built-in named looks, and reads, writes and hashes a NamedLook. Reading requires id,
 * name and look, and the look then goes through CardLook's own reader.
 */
#include "TessiroKorvel/model/NamedLook.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

const std::vector<NamedLook>& NamedLook::builtIns()
{
    // Made once, on the first call, and then shared. Each id is random at that moment, so the same
    // built-in look gets a different id in the next run, and an id saved from it matches only
    // within the run that made it.
    static const std::vector<NamedLook> looks {
        { Uuid::random(), QStringLiteral("Morning"),
            CardLook { Paper::sky, std::nullopt, Ink::marigold, CardType::playful, CardSize::big, Finish::none } },
        { Uuid::random(), QStringLiteral("Evening"),
            CardLook { Paper::night, std::nullopt, Ink::coral, CardType::classic, CardSize::regular, Finish::grain } },
        { Uuid::random(), QStringLiteral("Gallery"),
            CardLook { Paper::linen, std::nullopt, Ink::teal, CardType::typewriter, CardSize::cozy, Finish::mat } },
        { Uuid::random(), QStringLiteral("Poster"),
            CardLook { Paper::blush, std::nullopt, Ink::berry, CardType::poster, CardSize::big, Finish::none } },
    };
    return looks;
}

NamedLook NamedLook::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // A record missing id, name or look fails, even though a look that is present is read
    // leniently inside.
    return NamedLook { reader.required<QUuid>("id"), reader.required<QString>("name"),
        reader.required<CardLook>("look") };
}

Json NamedLook::toJson() const
{
    return JsonWriter().add("id", id).add("name", name).add("look", look).take();
}

size_t qHash(const NamedLook& value, size_t seed) noexcept
{
    // Fed in field order, like equality; the look is hashed through its own qHash.
    return (HashFeed(seed) << value.id << value.name << value.look).value();
}

} // namespace korvel
