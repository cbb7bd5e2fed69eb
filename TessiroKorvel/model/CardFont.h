#pragma once

#include <QString>
#include <optional>

namespace korvel {

// A font as a look asks for it: the system font at a weight and design, or a
// named face. The card drawing maps both onto font files.
struct CardFont
{
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design { standard, serif, rounded };

    std::optional<QString> face; // a named face ("Futura-Bold"); absent for the system font
    double size = 0;
    Weight weight = Weight::regular; // the system font's only
    Design design = Design::standard; // the system font's only

    static CardFont system(double size, Weight weight, Design design) { return { std::nullopt, size, weight, design }; }
    static CardFont named(const QString& face, double size)
    {
        return { face, size, Weight::regular, Design::standard };
    }

    bool operator==(const CardFont&) const = default;
};

} // namespace korvel
