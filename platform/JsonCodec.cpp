#include "platform/JsonCodec.h"

#include "platform/Base64.h"
#include "platform/Uuid.h"

#include <cmath>
#include <limits>

namespace korvel {

bool JsonCodec<bool>::read(const Json& json, const JsonPath& path)
{
    if (!json.is_boolean())
        throw JsonError::typeMismatch(path, "a Boolean");
    return json.get<bool>();
}

int JsonCodec<int>::read(const Json& json, const JsonPath& path)
{
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        const auto value = json.get<std::int64_t>();
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            return int(value);
    } else if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value <= std::uint64_t(std::numeric_limits<int>::max()))
            return int(value);
    } else if (json.is_number_float()) {
        const double value = json.get<double>();
        if (std::trunc(value) == value && value >= std::numeric_limits<int>::min()
            && value <= std::numeric_limits<int>::max())
            return int(value);
    } else {
        throw JsonError::typeMismatch(path, "an integer");
    }
    throw JsonError::dataCorrupted(path, "The number does not fit in an integer.");
}

double JsonCodec<double>::read(const Json& json, const JsonPath& path)
{
    if (!json.is_number())
        throw JsonError::typeMismatch(path, "a number");
    return json.get<double>();
}

Json JsonCodec<double>::write(double value)
{
    if (!std::isfinite(value))
        throw JsonError(JsonError::Kind::invalidValue, std::string(), "The number is not finite.");
    return value;
}

QString JsonCodec<QString>::read(const Json& json, const JsonPath& path)
{
    if (!json.is_string())
        throw JsonError::typeMismatch(path, "a string");
    return QString::fromStdString(json.get_ref<const std::string&>());
}

QUuid JsonCodec<QUuid>::read(const Json& json, const JsonPath& path)
{
    if (!json.is_string())
        throw JsonError::typeMismatch(path, "a UUID string");
    const auto uuid = Uuid::fromText(QString::fromStdString(json.get_ref<const std::string&>()));
    if (!uuid)
        throw JsonError::dataCorrupted(path, "The text is not a valid UUID.");
    return *uuid;
}

Json JsonCodec<QUuid>::write(const QUuid& value)
{
    return Uuid::toText(value).toStdString();
}

Moment JsonCodec<Moment>::read(const Json& json, const JsonPath& path)
{
    return Moment::fromReference(JsonCodec<double>::read(json, path));
}

Json JsonCodec<Moment>::write(Moment value)
{
    return JsonCodec<double>::write(value.sinceReference());
}

QByteArray JsonCodec<QByteArray>::read(const Json& json, const JsonPath& path)
{
    if (!json.is_string())
        throw JsonError::typeMismatch(path, "a Base64 string");
    const auto bytes = Base64::decode(QString::fromStdString(json.get_ref<const std::string&>()));
    if (!bytes)
        throw JsonError::dataCorrupted(path, "The text is not valid Base64.");
    return *bytes;
}

Json JsonCodec<QByteArray>::write(const QByteArray& value)
{
    return Base64::encode(value).toStdString();
}

QByteArray dumpJson(const Json& json)
{
    const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

Json parseJson(const QByteArray& text)
{
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        throw JsonError(JsonError::Kind::dataCorrupted, std::string(),
            "The text is not valid JSON (at byte " + std::to_string(error.byte) + ").");
    }
}

} // namespace korvel
