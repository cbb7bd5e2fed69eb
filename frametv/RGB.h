#pragma once

#include <QColor>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

namespace vantrel {

// One sRGB colour, each component from 0 to 1.
struct RGB
{
    double r = 0;
    double g = 0;
    double b = 0;

    struct HSV
    {
        double h = 0; // 0 ≤ h < 1
        double s = 0;
        double v = 0;
    };

    // Reads "#rrggbb", "rrggbb", "#rgb" or up to eight hex digits (top byte ignored); anything else is black.
    static RGB fromHex(QStringView text);
    // "#rrggbb" in lower case.
    QString hex() const;
    HSV hsv() const;
    // The hue wraps, so 1.25 behaves as 0.25.
    static RGB fromHSV(double hue, double saturation, double value);
    // The colour as an opaque QColor.
    QColor color() const;

    bool operator==(const RGB&) const = default;
};

inline size_t qHash(const RGB& c, size_t seed = 0)
{
    return qHashMulti(seed, c.r, c.g, c.b);
}

// JSON form {"r":…, "g":…, "b":…}; all three keys are required when reading.
void to_json(nlohmann::ordered_json& j, const RGB& c);
template <class Json> void from_json(const Json& j, RGB& c)
{
    c.r = j.at("r").template get<double>();
    c.g = j.at("g").template get<double>();
    c.b = j.at("b").template get<double>();
}

} // namespace vantrel
