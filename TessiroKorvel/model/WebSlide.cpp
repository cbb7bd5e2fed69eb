/*
 * Gives a web card its refresh-pace label, its JSON form and its hash. Reading is lenient: each
 * member falls back to the same default as the struct's own initialiser. A missing id is replaced
 * by a newly drawn random one.
 */
#include "TessiroKorvel/model/WebSlide.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

QString WebSlide::paceLabel(int minutes)
{
    // Only whole hours are shown and the remainder is dropped: 90 reads "Every 1 h", 60 reads
    // "Every 1 h" and 59 reads "Every 59 min".
    if (minutes > 59)
        return QStringLiteral("Every %1 h").arg(minutes / 60);
    return QStringLiteral("Every %1 min").arg(minutes);
}

WebSlide WebSlide::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    WebSlide slide;
    // Uuid::random() is evaluated on every call. An entry without an id therefore decodes to a
    // different id each time, and two such decodes never compare equal.
    slide.id = reader.lenient<QUuid>("id", Uuid::random());
    slide.name = reader.lenient<QString>("name", QString());
    slide.url = reader.lenient<QString>("url", QString());
    slide.enabled = reader.lenient<bool>("enabled", true);
    slide.refreshMinutes = reader.lenient<int>("refreshMinutes", 30);
    return slide;
}

Json WebSlide::toJson() const
{
    return JsonWriter()
        .add("id", id)
        .add("name", name)
        .add("url", url)
        .add("enabled", enabled)
        .add("refreshMinutes", refreshMinutes)
        .take();
}

size_t qHash(const WebSlide& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.id << value.name << value.url << value.enabled << value.refreshMinutes).value();
}

} // namespace korvel
