#pragma once

#include "platform/JsonError.h"
#include "platform/JsonPath.h"
#include "platform/Moment.h"
#include "platform/RawEnum.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace korvel {

// Stored records keep their keys in the order they are written.
using Json = nlohmann::ordered_json;

// How a type is read from and written to JSON. `read` throws JsonError with the
// path it was given; `write` throws JsonError (without a path) for a value JSON
// cannot hold. Records provide `static T fromJson(const Json&, const JsonPath&)`
// and `Json toJson() const`; enumerations with raw texts are written as those texts.
template <class T> struct JsonCodec;

template <> struct JsonCodec<bool>
{
    static bool read(const Json& json, const JsonPath& path);
    static Json write(bool value) { return value; }
};

// A JSON integer; a number with a fraction or outside the range is refused.
template <> struct JsonCodec<int>
{
    static int read(const Json& json, const JsonPath& path);
    static Json write(int value) { return value; }
};

// Any JSON number; writing refuses NaN and the infinities.
template <> struct JsonCodec<double>
{
    static double read(const Json& json, const JsonPath& path);
    static Json write(double value);
};

template <> struct JsonCodec<QString>
{
    static QString read(const Json& json, const JsonPath& path);
    static Json write(const QString& value) { return value.toStdString(); }
};

// Upper-case hyphenated text.
template <> struct JsonCodec<QUuid>
{
    static QUuid read(const Json& json, const JsonPath& path);
    static Json write(const QUuid& value);
};

// Seconds since 2001-01-01 as a JSON number.
template <> struct JsonCodec<Moment>
{
    static Moment read(const Json& json, const JsonPath& path);
    static Json write(Moment value);
};

// Base64 text with padding.
template <> struct JsonCodec<QByteArray>
{
    static QByteArray read(const Json& json, const JsonPath& path);
    static Json write(const QByteArray& value);
};

template <RawEnumType T> struct JsonCodec<T>
{
    static T read(const Json& json, const JsonPath& path)
    {
        if (!json.is_string())
            throw JsonError::typeMismatch(path, "a string");
        const auto value = T::fromRawValue(QString::fromStdString(json.get_ref<const std::string&>()));
        if (!value)
            throw JsonError::dataCorrupted(path, "The text names no case.");
        return *value;
    }
    static Json write(const T& value) { return value.rawValueString().toStdString(); }
};

template <class T>
concept JsonRecord = requires(const T& value, const Json& json, const JsonPath& path)
{
    {
        T::fromJson(json, path)
        } -> std::same_as<T>;
    {
        value.toJson()
        } -> std::same_as<Json>;
};

template <JsonRecord T> struct JsonCodec<T>
{
    static T read(const Json& json, const JsonPath& path) { return T::fromJson(json, path); }
    static Json write(const T& value) { return value.toJson(); }
};

template <class T> struct JsonCodec<std::vector<T>>
{
    static std::vector<T> read(const Json& json, const JsonPath& path)
    {
        if (!json.is_array())
            throw JsonError::typeMismatch(path, "an array");
        std::vector<T> values;
        values.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            const JsonPath at(path, i);
            if (json[i].is_null())
                throw JsonError::valueNotFound(at);
            values.push_back(JsonCodec<T>::read(json[i], at));
        }
        return values;
    }
    static Json write(const std::vector<T>& values)
    {
        Json array = Json::array();
        for (std::size_t i = 0; i < values.size(); ++i) {
            try {
                array.push_back(JsonCodec<T>::write(values[i]));
            } catch (const JsonError& error) {
                throw error.atIndex(i);
            }
        }
        return array;
    }
};

// A JSON array; repeats collapse on reading, written in ascending order.
template <class T> struct JsonCodec<std::set<T>>
{
    static std::set<T> read(const Json& json, const JsonPath& path)
    {
        const auto values = JsonCodec<std::vector<T>>::read(json, path);
        return std::set<T>(values.begin(), values.end());
    }
    static Json write(const std::set<T>& values)
    {
        return JsonCodec<std::vector<T>>::write(std::vector<T>(values.begin(), values.end()));
    }
};

// A JSON object with the keys as member names.
template <class T> struct JsonCodec<std::map<QString, T>>
{
    static std::map<QString, T> read(const Json& json, const JsonPath& path)
    {
        if (!json.is_object())
            throw JsonError::typeMismatch(path, "an object");
        std::map<QString, T> values;
        for (auto it = json.begin(); it != json.end(); ++it) {
            const JsonPath at(path, std::string_view(it.key()));
            if (it.value().is_null())
                throw JsonError::valueNotFound(at);
            values.insert_or_assign(QString::fromStdString(it.key()), JsonCodec<T>::read(it.value(), at));
        }
        return values;
    }
    static Json write(const std::map<QString, T>& values)
    {
        Json object = Json::object();
        for (const auto& [key, value] : values) {
            const std::string name = key.toStdString();
            try {
                object[name] = JsonCodec<T>::write(value);
            } catch (const JsonError& error) {
                throw error.inKey(name);
            }
        }
        return object;
    }
};

template <class T> T readJson(const Json& json, const JsonPath& path = JsonPath())
{
    return JsonCodec<T>::read(json, path);
}

template <class T> Json writeJson(const T& value)
{
    return JsonCodec<T>::write(value);
}

// Compact text, as stored documents are written.
QByteArray dumpJson(const Json& json);
// Nothing the program reads nests deeper than a handful of levels; a deeper
// document is refused before any value is built, since every later copy,
// comparison or dump of it would recurse once per level.
inline constexpr int maxJsonDepth = 64;

// Parses JSON text: the one reader of stored documents and of everything a peer
// sends. Every failure (syntax, a number out of range, nesting deeper than
// `maxDepth`) becomes a JsonError that gives the byte offset but none of the
// text, which may be the user's data.
Json parseJson(std::string_view text, int maxDepth = maxJsonDepth);
inline Json parseJson(const QByteArray& text, int maxDepth = maxJsonDepth)
{
    return parseJson(std::string_view(text.constData(), std::size_t(text.size())), maxDepth);
}
inline Json parseJson(const char* text, int maxDepth = maxJsonDepth)
{
    return parseJson(std::string_view(text), maxDepth);
}

// The same limit for a value that was built or read elsewhere: throws the JsonError
// of a too deep text without recursing, so the value can then be copied safely.
void checkJsonDepth(const Json& json, int maxDepth = maxJsonDepth);

} // namespace korvel
