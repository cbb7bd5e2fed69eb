#pragma once

#include "frametv/RGB.h"

#include <QList>
#include <optional>
#include <stdexcept>

namespace vantrel {

// A JSON value of the right syntax but the wrong shape for a bezel record.
class BezelDecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The rule that picks a bezel colour from a picture, or a fixed colour.
struct BezelMode
{
    enum class Kind { complement, dominant, analogous, dark, light, custom };

    Kind kind = Kind::complement;
    RGB custom; // only meaningful for Kind::custom

    static BezelMode of(Kind kind) { return BezelMode { kind, {} }; }
    static BezelMode customColor(RGB colour) { return BezelMode { Kind::custom, colour }; }

    // "Complement" … "Light"; the hex text for a custom colour.
    QString displayName() const;
    // The five automatic rules, in menu order.
    static QList<BezelMode> presets();

    bool operator==(const BezelMode& other) const
    {
        return kind == other.kind && (kind != Kind::custom || custom == other.custom);
    }
};

size_t qHash(const BezelMode& mode, size_t seed = 0);

// How a picture is set in its bezel.
struct BezelOptions
{
    BezelMode mode;
    double border = 0.06; // width of each side, as a fraction of the canvas height
    bool line = true;
    std::optional<RGB> lineColor; // absent: derived from the bezel colour
    bool fill = false; // true: the picture fills the inside and is cropped

    bool operator==(const BezelOptions&) const = default;
};

size_t qHash(const BezelOptions& options, size_t seed = 0);

// JSON forms: a mode is an object with exactly one case key ({"dark":{}} or {"custom":{"_0":{r,g,b}}});
// options are {"mode","border","line","lineColor"?,"fill"}. Readers throw BezelDecodeError or
// nlohmann's errors for missing keys and wrong types.
void to_json(nlohmann::ordered_json& j, const BezelMode& mode);
BezelMode bezelModeFromJson(const nlohmann::ordered_json& j);
void to_json(nlohmann::ordered_json& j, const BezelOptions& options);
BezelOptions bezelOptionsFromJson(const nlohmann::ordered_json& j);

} // namespace vantrel
