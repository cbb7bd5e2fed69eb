/*
 * Implements the JSON codecs of the scalar types and the functions that turn text into Json and
 * back. Each reader checks the JSON type first and throws typeMismatch with its path, then checks
 * the content and throws dataCorrupted; writers throw only for values JSON cannot hold. parseJson
 * makes two passes: a SAX pass through DepthCheck that builds nothing and stops at the first level
 * past the limit, then the real parse, whose exceptions become JsonErrors carrying only a byte
 * offset or an error id. checkJsonDepth applies the same limit to a built value with an explicit
 * stack.
 */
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
    // is_number_integer is true for unsigned values too, so this branch takes only signed ones.
    // Each kind is range-checked in its own type, and a float is accepted only when whole: 3.0
    // reads as 3, while 3.5 or 3e10 fall through to dataCorrupted.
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
    // The path is empty here; inKey and atIndex fill it in as the error passes out through
    // containers.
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
    // A Moment is stored as plain seconds since its reference date, so it gets the double codec's
    // checks.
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
    // Indent -1 gives compact text; replace turns invalid UTF-8 in a string into U+FFFD instead of
    // throwing.
    const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

namespace {

// A first pass that only counts nesting, so no deep value is ever built.
class DepthCheck
{
public:
    explicit DepthCheck(int maxDepth)
        : m_maxDepth(maxDepth)
    {
    }

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool key(Json::string_t&) { return true; }
    bool start_object(std::size_t) { return enter(); }
    bool end_object() { return leave(); }
    bool start_array(std::size_t) { return enter(); }
    bool end_array() { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        // Syntax errors are reported by the real parse, with their offset.
        return false;
    }

    bool tooDeep() const { return m_tooDeep; }

private:
    // Counts the level being opened: with maxDepth 64, the 65th nested bracket sets tooDeep, and
    // returning false stops the SAX parse there.
    bool enter()
    {
        if (++m_depth <= m_maxDepth)
            return true;
        m_tooDeep = true;
        return false;
    }
    bool leave()
    {
        --m_depth;
        return true;
    }

    int m_maxDepth;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

namespace {

JsonError tooDeep(int maxDepth)
{
    return JsonError(JsonError::Kind::dataCorrupted, std::string(),
        "The JSON text nests deeper than " + std::to_string(maxDepth) + " levels.");
}

} // namespace

void checkJsonDepth(const Json& json, int maxDepth)
{
    // Each entry is a value and the number of containers above it. A container at depth maxDepth
    // would open one level too many, so with maxDepth 1, [[]] throws at the inner array while [1]
    // passes, as in DepthCheck.
    std::vector<std::pair<const Json*, int>> pending { { &json, 0 } };
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured())
            continue;
        if (depth >= maxDepth)
            throw tooDeep(maxDepth);
        for (const Json& member : *value)
            pending.emplace_back(&member, depth + 1);
    }
}

Json parseJson(std::string_view text, int maxDepth)
{
    DepthCheck check(maxDepth);
    // Strict, with comments not allowed, as in the later Json::parse; the result is ignored, since
    // a syntax error is left to that parse.
    Json::sax_parse(text.begin(), text.end(), &check, nlohmann::detail::input_format_t::json, true, false);
    if (check.tooDeep())
        throw tooDeep(maxDepth);
    try {
        // Reached only after the depth pass, so this parse never builds deeper than maxDepth.
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        throw JsonError(JsonError::Kind::dataCorrupted, std::string(),
            "The text is not valid JSON (at byte " + std::to_string(error.byte) + ").");
    } catch (const Json::exception& error) {
        // Numbers such as 1e400 fail here, outside the syntax errors.
        throw JsonError(JsonError::Kind::dataCorrupted, std::string(),
            "The JSON text holds a value that cannot be read (error " + std::to_string(error.id) + ").");
    }
}

} // namespace korvel
