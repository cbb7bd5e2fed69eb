/*
 * Converts a Screen and its Kind to and from JSON, copies the Kind's reference out for callers,
 * and hashes both types. Kind holds exactly one of a Frame reference or an Apple TV reference in a
 * variant, so every encode, accessor and hash branches on which alternative is set. Decoding a
 * Screen is strict, except for the Frame case of Kind.
 */
#include "TessiroKorvel/model/Screen.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

Screen::Kind Screen::Kind::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // "appleTV" is the only key tested, so any object without it decodes as a Frame.
    if (reader.contains("appleTV")) {
        // The nested path makes an error inside the payload name its place under "appleTV".
        const JsonPath casePath(path, "appleTV");
        const JsonReader payload(json.at("appleTV"), casePath);
        return appleTV(payload.required<AppleTVRef>("_0"));
    }
    // Older documents may hold anything here; the screen survives without an address.
    return frame(reader.lenient<FrameRef>("frame", FrameRef()));
}

Json Screen::Kind::toJson() const
{
    JsonWriter writer;
    // The variant holds one alternative, so the object written has a single key, the one fromJson
    // looks for.
    if (const FrameRef* ref = frameRef())
        writer.add("frame", *ref);
    else if (const AppleTVRef* ref = appleTVRef())
        writer.addJson("appleTV", JsonWriter().add("_0", *ref).take());
    return writer.take();
}

std::optional<FrameRef> Screen::frameRef() const
{
    // Returns a copy of the reference, so the result does not depend on the Screen staying alive.
    if (const FrameRef* ref = kind.frameRef())
        return *ref;
    return std::nullopt;
}

std::optional<AppleTVRef> Screen::appleTVRef() const
{
    if (const AppleTVRef* ref = kind.appleTVRef())
        return *ref;
    return std::nullopt;
}

Screen Screen::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // Positional aggregate initialisation: these lines must follow the member order in Screen, or
    // fields of the same type, such as the two QUuids, would swap without a compile error.
    return Screen {
        reader.required<QUuid>("id"),
        reader.required<QString>("name"),
        reader.required<Kind>("kind"),
        reader.required<bool>("enabled"),
        reader.required<std::vector<Slot>>("schedule"),
        reader.required<QUuid>("defaultChannel"),
    };
}

Json Screen::toJson() const
{
    return JsonWriter()
        .add("id", id)
        .add("name", name)
        .add("kind", kind)
        .add("enabled", enabled)
        .add("schedule", schedule)
        .add("defaultChannel", defaultChannel)
        .take();
}

size_t qHash(const Screen::Kind& kind, size_t seed) noexcept
{
    HashFeed feed(seed);
    // The case index is fed first, so a Frame and an Apple TV whose references hash alike still
    // hash apart.
    feed << int(kind.kindCase());
    if (const FrameRef* frame = kind.frameRef())
        feed << *frame;
    if (const AppleTVRef* appleTV = kind.appleTVRef())
        feed << *appleTV;
    return feed.value();
}

size_t qHash(const Screen& value, size_t seed) noexcept
{
    // Because equality is defaulted over every member, a field added to Screen must be added here
    // too, or equal screens could hash apart.
    return (HashFeed(seed) << value.id << value.name << value.kind << value.enabled << value.schedule
                           << value.defaultChannel)
        .value();
}

} // namespace korvel
