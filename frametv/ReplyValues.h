#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

// Lenient readers for values in a TV's replies: a missing or wrongly typed
// optional key reads as absent, never as a failure.
namespace vantrel::reply {

// The value under `key` when it is a text.
std::optional<QString> text(const nlohmann::json& object, const char* key);

// A whole number written as a JSON number or as a decimal text (an optional
// sign and digits only, within 64 bits); true and false read as 1 and 0.
std::optional<qint64> wholeNumber(const nlohmann::json& value);
std::optional<qint64> wholeNumber(const nlohmann::json& object, const char* key);

// A strict signed decimal integer text: an optional sign, then digits only.
std::optional<qint64> parseInteger(const QString& text);

// A list or object given either as itself or as a text holding it as JSON.
std::optional<nlohmann::json> nested(const nlohmann::json& object, const char* key);

// JSON a TV sent, read through the shared depth-limited reader: none when it does not parse.
std::optional<nlohmann::json> parsed(std::string_view text);
// The same, failing with FrameError::badResponse(`what`) when it does not parse.
nlohmann::json parsedOrBadResponse(std::string_view text, const QString& what);

// The value written as text: a text unchanged, a number in decimal, true and
// false as "1" and "0".
QString asText(const nlohmann::json& value);

// JSON text of a TV reply for error messages, with any token in it blanked.
QString redactedText(const nlohmann::json& value);

} // namespace vantrel::reply
