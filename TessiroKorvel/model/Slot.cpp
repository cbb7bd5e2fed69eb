/*
 * Holds the fixed day sets a slot can be compared against, along with a slot's strict JSON form
 * and its hash. daysLabel compares whole sets against these, so they must stay exact.
 */
#include "TessiroKorvel/model/Slot.h"

#include "TessiroKorvel/model/HashSupport.h"
#include "platform/JsonReader.h"
#include "platform/JsonWriter.h"

namespace korvel {

const std::set<int>& Slot::everyDay()
{
    // Built once on first call; callers get a reference to the same set.
    static const std::set<int> days { 1, 2, 3, 4, 5, 6, 7 };
    return days;
}

const std::set<int>& Slot::weekdays()
{
    // With 1 as Sunday, days 2 to 6 are Monday to Friday.
    static const std::set<int> days { 2, 3, 4, 5, 6 };
    return days;
}

const std::set<int>& Slot::weekends()
{
    static const std::set<int> days { 1, 7 };
    return days;
}

Slot Slot::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    // Positional order must follow the member order in Slot, since id and channel are both QUuids.
    return Slot { reader.required<QUuid>("id"), reader.required<std::set<int>>("days"), reader.required<int>("minute"),
        reader.required<QUuid>("channel") };
}

Json Slot::toJson() const
{
    return JsonWriter().add("id", id).add("days", days).add("minute", minute).add("channel", channel).take();
}

size_t qHash(const Slot& value, size_t seed) noexcept
{
    return (HashFeed(seed) << value.id << value.days << value.minute << value.channel).value();
}

} // namespace korvel
