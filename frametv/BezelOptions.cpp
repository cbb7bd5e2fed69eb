/*
 * Maps bezel modes and options to and from JSON and hashes them for Qt containers. A mode is
 * written as an object with one case key taken from the caseNames table. Its payload is empty,
 * except for custom, which carries the colour under "_0". The reader accepts only that shape and
 * throws BezelDecodeError when the key count or payload type is wrong. The hash functions follow
 * the equality rules declared with the types, so equal values hash alike.
 */
#include "BezelOptions.h"

#include <array>
#include <utility>

namespace vantrel {
namespace {

// The single source of the JSON case keys; both the writer and the reader go through it, so
// renaming an entry changes the stored format in both directions.
constexpr std::array<std::pair<const char*, BezelMode::Kind>, 6> caseNames { {
    { "complement", BezelMode::Kind::complement },
    { "dominant", BezelMode::Kind::dominant },
    { "analogous", BezelMode::Kind::analogous },
    { "dark", BezelMode::Kind::dark },
    { "light", BezelMode::Kind::light },
    { "custom", BezelMode::Kind::custom },
} };

const char* caseName(BezelMode::Kind kind)
{
    for (const auto& [name, k] : caseNames) {
        if (k == kind)
            return name;
    }
    // Reached only for a value outside the table; it gives the default mode's key rather than a
    // null pointer.
    return "complement";
}

} // namespace

QString BezelMode::displayName() const
{
    switch (kind) {
    case Kind::complement:
        return QStringLiteral("Complement");
    case Kind::dominant:
        return QStringLiteral("Dominant");
    case Kind::analogous:
        return QStringLiteral("Analogous");
    case Kind::dark:
        return QStringLiteral("Dark");
    case Kind::light:
        return QStringLiteral("Light");
    case Kind::custom:
        // A custom mode has no name of its own, so its colour's hex text is shown.
        return custom.hex();
    }
    return {};
}

QList<BezelMode> BezelMode::presets()
{
    return { of(Kind::complement), of(Kind::dominant), of(Kind::analogous), of(Kind::dark), of(Kind::light) };
}

size_t qHash(const BezelMode& mode, size_t seed)
{
    // The custom colour joins the hash only for custom, matching operator==, which ignores the
    // colour for the other kinds; hashing it every time would let equal modes hash differently.
    if (mode.kind == BezelMode::Kind::custom)
        return qHashMulti(seed, int(mode.kind), mode.custom);
    return qHashMulti(seed, int(mode.kind));
}

size_t qHash(const BezelOptions& options, size_t seed)
{
    // has_value() is hashed beside the colour, so an absent lineColor and one set to a default
    // RGB, which compare unequal, are hashed from different inputs.
    return qHashMulti(seed, options.mode, options.border, options.line, options.lineColor.has_value(),
        options.lineColor.value_or(RGB {}), options.fill);
}

void to_json(nlohmann::ordered_json& j, const BezelMode& mode)
{
    j = nlohmann::ordered_json::object();
    if (mode.kind == BezelMode::Kind::custom)
        j["custom"] = nlohmann::ordered_json { { "_0", mode.custom } };
    else
        j[caseName(mode.kind)] = nlohmann::ordered_json::object();
}

BezelMode bezelModeFromJson(const nlohmann::ordered_json& j)
{
    static const char* const invalidKeys = "Invalid number of keys found, expected one.";
    if (!j.is_object())
        throw BezelDecodeError(invalidKeys);
    const std::pair<const char*, BezelMode::Kind>* found = nullptr;
    int count = 0;
    // Counts every case key present and ignores other keys. So {"dark":{},"note":1} reads as dark,
    // while {"dark":{},"light":{}} fails.
    for (const auto& entry : caseNames) {
        if (j.contains(entry.first)) {
            found = &entry;
            ++count;
        }
    }
    if (count != 1)
        throw BezelDecodeError(invalidKeys);
    const auto& payload = j.at(found->first);
    if (!payload.is_object())
        throw BezelDecodeError(std::string("expected an object under \"") + found->first + "\"");
    if (found->second == BezelMode::Kind::custom)
        return BezelMode::customColor(payload.at("_0").get<RGB>());
    return BezelMode::of(found->second);
}

void to_json(nlohmann::ordered_json& j, const BezelOptions& options)
{
    j = nlohmann::ordered_json::object();
    j["mode"] = options.mode;
    j["border"] = options.border;
    j["line"] = options.line;
    if (options.lineColor)
        j["lineColor"] = *options.lineColor;
    j["fill"] = options.fill;
}

BezelOptions bezelOptionsFromJson(const nlohmann::ordered_json& j)
{
    BezelOptions options;
    options.mode = bezelModeFromJson(j.at("mode"));
    options.border = j.at("border").get<double>();
    options.line = j.at("line").get<bool>();
    // An explicit null reads the same as an absent key, leaving the line colour to be derived from
    // the bezel.
    if (j.contains("lineColor") && !j.at("lineColor").is_null())
        options.lineColor = j.at("lineColor").get<RGB>();
    options.fill = j.at("fill").get<bool>();
    return options;
}

} // namespace vantrel
