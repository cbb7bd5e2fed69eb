/*
 * Reads, writes and hashes an ICSSubscription. Reading is lenient: each missing or unreadable
 * field takes a default-made subscription's value. For example, a record with only a url loads as
 * enabled, not busy-only and not month-only, with the default colour. Writing always puts out all
 * seven keys.
 */
#include "TessiroKorvel/model/ICSSubscription.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

ICSSubscription ICSSubscription::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    const ICSSubscription fallback;
    ICSSubscription feed;
    // A missing id becomes a new random id rather than the fallback's, so two records that both
    // lack an id come back with different ids.
    feed.id = reader.lenient<QUuid>("id", Uuid::random());
    feed.name = reader.lenient<QString>("name", fallback.name);
    feed.url = reader.lenient<QString>("url", fallback.url);
    feed.enabled = reader.lenient<bool>("enabled", fallback.enabled);
    feed.busyOnly = reader.lenient<bool>("busyOnly", fallback.busyOnly);
    feed.colorHex = reader.lenient<QString>("colorHex", fallback.colorHex);
    feed.monthOnly = reader.lenient<bool>("monthOnly", fallback.monthOnly);
    return feed;
}

Json ICSSubscription::toJson() const
{
    return JsonWriter()
        .add("id", id)
        .add("name", name)
        .add("url", url)
        .add("enabled", enabled)
        .add("busyOnly", busyOnly)
        .add("colorHex", colorHex)
        .add("monthOnly", monthOnly)
        .take();
}

size_t qHash(const ICSSubscription& value, size_t seed) noexcept
{
    // Fed in the same order as the fields, matching equality, so equal subscriptions hash alike.
    return (HashFeed(seed) << value.id << value.name << value.url << value.enabled << value.busyOnly << value.colorHex
                           << value.monthOnly)
        .value();
}

} // namespace korvel
