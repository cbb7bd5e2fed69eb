#pragma once

#include "platform/JsonCodec.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// Reads the members of one JSON object for the three kinds of decoder:
//  - strict: `required` (missing, null or unreadable fails) and `optional`
//    (missing or null is absent, unreadable fails);
//  - with defaults: `withDefault` (missing or null takes the default, unreadable fails);
//  - lenient: `lenient` and `lenientOptional` (anything unreadable takes the fallback).
// Failures are JsonError with the path of the failing key.
class JsonReader
{
public:
    // Fails unless `json` is an object.
    JsonReader(const Json& json, const JsonPath& path)
        : m_json(json)
        , m_path(path)
    {
        if (!json.is_object())
            throw JsonError::typeMismatch(path, "an object");
    }

    const JsonPath& path() const { return m_path; }
    // The member's value, or nullptr when it is missing or null.
    const Json* find(std::string_view key) const
    {
        const auto it = m_json.find(std::string(key));
        return it == m_json.end() || it->is_null() ? nullptr : &*it;
    }
    bool contains(std::string_view key) const { return m_json.contains(std::string(key)); }

    template <class T, class Codec = JsonCodec<T>> T required(std::string_view key) const
    {
        const JsonPath at(m_path, key);
        const auto it = m_json.find(std::string(key));
        if (it == m_json.end())
            throw JsonError::keyNotFound(at);
        if (it->is_null())
            throw JsonError::valueNotFound(at);
        return Codec::read(*it, at);
    }

    template <class T, class Codec = JsonCodec<T>> std::optional<T> optional(std::string_view key) const
    {
        const Json* value = find(key);
        if (!value)
            return std::nullopt;
        const JsonPath at(m_path, key);
        return Codec::read(*value, at);
    }

    template <class T, class Codec = JsonCodec<T>> T withDefault(std::string_view key, T fallback) const
    {
        auto value = optional<T, Codec>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

    template <class T, class Codec = JsonCodec<T>> std::optional<T> lenientOptional(std::string_view key) const
    {
        try {
            return optional<T, Codec>(key);
        } catch (const JsonError&) {
            return std::nullopt;
        }
    }

    template <class T, class Codec = JsonCodec<T>> T lenient(std::string_view key, T fallback) const
    {
        auto value = lenientOptional<T, Codec>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

private:
    const Json& m_json;
    const JsonPath m_path; // a copy: children point at it while the reader lives
};

} // namespace korvel
