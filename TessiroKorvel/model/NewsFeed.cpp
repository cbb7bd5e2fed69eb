/*
 * Holds the ready-made news feeds, and reads, writes and hashes a NewsFeed. Reading is strict: a
 * record missing any of id, name, url or enabled fails. Writing puts out all four keys.
 */
#include "TessiroKorvel/model/NewsFeed.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

const std::vector<NewsFeed>& NewsFeed::defaults()
{
    // Built once, on the first call. The urls come from the macros KORVEL_NEWS_FEED_NPR and
    // KORVEL_NEWS_FEED_BBC, both feeds start enabled, and their ids are random for each run.
    static const std::vector<NewsFeed> feeds {
        NewsFeed { Uuid::random(), QStringLiteral("NPR News"), QStringLiteral(KORVEL_NEWS_FEED_NPR), true },
        NewsFeed { Uuid::random(), QStringLiteral("BBC World"), QStringLiteral(KORVEL_NEWS_FEED_BBC), true },
    };
    return feeds;
}

NewsFeed NewsFeed::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    return NewsFeed {
        reader.required<QUuid>("id"),
        reader.required<QString>("name"),
        reader.required<QString>("url"),
        reader.required<bool>("enabled"),
    };
}

Json NewsFeed::toJson() const
{
    return JsonWriter().add("id", id).add("name", name).add("url", url).add("enabled", enabled).take();
}

size_t qHash(const NewsFeed& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.id << value.name << value.url << value.enabled).value();
}

} // namespace korvel
