#pragma once

#include <QFont>
#include <QString>

namespace korvel::layout {

// A font as the cards name it: the system font at a weight and design, or a named face.
// Sizes are points of the card; FontTable turns a Font into a QFont.
class Font
{
public:
    enum class Weight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };
    enum class Design { standard, serif, rounded };

    static Font system(double size, Weight weight = Weight::regular, Design design = Design::standard);
    // A face by its name, such as "Futura-Bold" or "Tallicot-Semibold".
    static Font named(const QString& face, double size);

    // The same font with digits of one width: the face's own tabular figures, where it has them.
    Font monospacedDigit() const;
    Font withSize(double size) const;
    Font withWeight(Weight weight) const;

    double size() const { return m_size; }
    Weight weight() const { return m_weight; }
    Design design() const { return m_design; }
    const QString& face() const { return m_face; }
    bool isNamed() const { return !m_face.isEmpty(); }
    bool hasMonospacedDigits() const { return m_monoDigits; }

    bool operator==(const Font&) const = default;

private:
    QString m_face;
    double m_size = 17;
    Weight m_weight = Weight::regular;
    Design m_design = Design::standard;
    bool m_monoDigits = false;
};

} // namespace korvel::layout
