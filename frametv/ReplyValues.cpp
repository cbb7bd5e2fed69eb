/*
 * Reads loosely typed values out of TV replies, where the same field may come as a number, a text
 * or JSON encoded inside a text. Each reader returns none instead of failing, except
 * parsedOrBadResponse. wholeNumber falls back to parseInteger for texts, and nested,
 * parsedOrBadResponse and the redaction all go through parsed. redactedText works on a copy and
 * walks it recursively, also decoding texts that hold JSON.
 */
#include "ReplyValues.h"

#include "FrameError.h"
#include "platform/JsonCodec.h"

#include <cmath>
#include <limits>

namespace vantrel::reply {

std::optional<QString> text(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> parseInteger(const QString& text)
{
    qsizetype i = 0;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')))
        i = 1;
    // A lone sign or an empty text has no digits and reads as none.
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // The plus is stripped before conversion and the minus kept; a digit run past 64 bits fails
    // here, so "9223372036854775808" gives none.
    const qint64 value = text.mid(text.startsWith(QLatin1Char('+')) ? 1 : 0).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> wholeNumber(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
        return value.get<qint64>();
    case nlohmann::json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        // Unsigned values above qint64's maximum do not fit and read as none.
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    case nlohmann::json::value_t::number_float: {
        // Floats must be whole and finite: 3.0 gives 3, 3.5 gives none, and the 9.2e18 bound keeps
        // the conversion inside qint64's range of about 9.22e18.
        const double number = value.get<double>();
        // A whole float prints without a fraction, so it reads as that integer.
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        return qint64(number);
    }
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case nlohmann::json::value_t::string:
        // Texts follow parseInteger's strict form, so "42" gives 42, while " 42" and "4.2" give
        // none.
        return parseInteger(QString::fromStdString(value.get<std::string>()));
    default:
        return std::nullopt;
    }
}

std::optional<qint64> wholeNumber(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    return wholeNumber(*it);
}

std::optional<nlohmann::json> nested(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_object() || it->is_array())
        return *it;
    // A text counts only when it decodes to an object or array: "[1]" gives the list, "5" gives
    // none.
    if (!it->is_string())
        return std::nullopt;
    std::optional<nlohmann::json> decoded = parsed(it->get_ref<const std::string&>());
    if (!decoded || !(decoded->is_object() || decoded->is_array()))
        return std::nullopt;
    return decoded;
}

std::optional<nlohmann::json> parsed(std::string_view text)
{
    try {
        return nlohmann::json(korvel::parseJson(text));
    } catch (const korvel::JsonError&) {
        return std::nullopt;
    }
}

nlohmann::json parsedOrBadResponse(std::string_view text, const QString& what)
{
    std::optional<nlohmann::json> value = parsed(text);
    if (!value)
        throw FrameError::badResponse(what);
    return std::move(*value);
}

QString asText(const nlohmann::json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    // Numbers, null, objects and arrays come out as compact JSON text, e.g. 2.5 as "2.5" and null
    // as "null".
    return QString::fromStdString(value.dump());
}

namespace {

void blankTokens(nlohmann::json& value)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Keys match "token" in any case, and the whole value under them is replaced, whatever
            // its type.
            if (QString::fromStdString(it.key()).compare(QLatin1String("token"), Qt::CaseInsensitive) == 0)
                it.value() = "<redacted>";
            else
                blankTokens(it.value());
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            blankTokens(element);
    } else if (value.is_string()) {
        // Replies nest JSON inside texts; a token can hide in there too.
        const std::string& inner = value.get_ref<const std::string&>();
        // Texts without a brace or bracket are skipped without trying to parse them.
        if (inner.find_first_of("{[") == std::string::npos)
            return;
        std::optional<nlohmann::json> decoded = parsed(inner);
        if (!decoded || !(decoded->is_object() || decoded->is_array()))
            return;
        blankTokens(*decoded);
        // A decoded text is written back re-serialised even when it held no token; invalid UTF-8
        // is replaced instead of making dump throw.
        value = decoded->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

} // namespace

QString redactedText(const nlohmann::json& value)
{
    nlohmann::json copy = value;
    blankTokens(copy);
    return QString::fromStdString(copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace vantrel::reply
