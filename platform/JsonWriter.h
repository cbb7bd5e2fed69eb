#pragma once

#include "platform/JsonCodec.h"

#include <optional>
#include <string_view>

namespace korvel {

// Builds one JSON object with its keys in the order they are added. Optional
// members are left out when absent, never written as null. A value that cannot
// be written fails with a JsonError naming its key.
class JsonWriter
{
public:
    template <class T, class Codec = JsonCodec<T>> JsonWriter& add(std::string_view key, const T& value)
    {
        try {
            m_json[std::string(key)] = Codec::write(value);
        } catch (const JsonError& error) {
            throw error.inKey(key);
        }
        return *this;
    }

    template <class T, class Codec = JsonCodec<T>>
    JsonWriter& addOptional(std::string_view key, const std::optional<T>& value)
    {
        if (value)
            add<T, Codec>(key, *value);
        return *this;
    }

    JsonWriter& addJson(std::string_view key, Json value)
    {
        m_json[std::string(key)] = std::move(value);
        return *this;
    }

    Json take() { return std::move(m_json); }

private:
    Json m_json = Json::object();
};

} // namespace korvel
