/*
 * Reads the forecast service's JSON into OpenMeteo::Reply through JsonReader, with one codec per
 * nested object. fromJson reads the offset and passes "current" and "daily" to CurrentCodec and
 * DailyCodec. Those codecs use NullableList for arrays whose entries may be null. A missing
 * required key or a wrong type throws JsonError and ends the whole read.
 */
#include "TessiroKorvel/sources/OpenMeteoReply.h"

#include "platform/JsonReader.h"

namespace korvel::OpenMeteo {

namespace {

// A list whose entries are values or null.
template <class T> struct NullableList
{
    static std::vector<std::optional<T>> read(const Json& json, const JsonPath& path)
    {
        // A non-array fails, including a null for the whole list; only the entries inside may be
        // null.
        if (!json.is_array())
            throw JsonError::typeMismatch(path, "an array");
        std::vector<std::optional<T>> values;
        values.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            // A null entry becomes an empty optional, so positions stay aligned with the other
            // daily lists. Each non-null entry is read strictly, with its index added to the path
            // for error reports.
            if (json[i].is_null())
                values.emplace_back();
            else
                values.emplace_back(JsonCodec<T>::read(json[i], JsonPath(path, i)));
        }
        return values;
    }
};

struct CurrentCodec
{
    static Reply::Current read(const Json& json, const JsonPath& path)
    {
        const JsonReader reader(json, path);
        // Humidity is the only optional current field. The initializer order must match the member
        // order of Reply::Current.
        return Reply::Current {
            reader.required<double>("temperature_2m"),
            reader.required<double>("apparent_temperature"),
            reader.required<int>("weather_code"),
            reader.required<int>("is_day"),
            reader.required<double>("wind_speed_10m"),
            reader.optional<int>("relative_humidity_2m"),
        };
    }
};

struct DailyCodec
{
    static Reply::Daily read(const Json& json, const JsonPath& path)
    {
        const JsonReader reader(json, path);
        // time and the three lists that makeReport needs are required; precipitation, sunrise and
        // sunset may be absent.
        return Reply::Daily {
            reader.required<std::vector<QString>>("time"),
            reader.required<std::vector<std::optional<int>>, NullableList<int>>("weather_code"),
            reader.required<std::vector<std::optional<double>>, NullableList<double>>("temperature_2m_max"),
            reader.required<std::vector<std::optional<double>>, NullableList<double>>("temperature_2m_min"),
            reader.optional<std::vector<std::optional<int>>, NullableList<int>>("precipitation_probability_max"),
            reader.optional<std::vector<QString>>("sunrise"),
            reader.optional<std::vector<QString>>("sunset"),
        };
    }
};

} // namespace

Reply Reply::fromJson(const Json& json, const JsonPath& path)
{
    const JsonReader reader(json, path);
    return Reply {
        reader.required<int>("utc_offset_seconds"),
        reader.required<Current, CurrentCodec>("current"),
        reader.required<Daily, DailyCodec>("daily"),
    };
}

} // namespace korvel::OpenMeteo
