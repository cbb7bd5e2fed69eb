/*
 * Converts one colour between hex text, HSV, QColor and JSON. fromHex and fromHSV build an RGB
 * from outside forms, while hex, hsv, color and to_json read its three components, which are kept
 * as doubles from 0 to 1.
 */
#include "RGB.h"

#include <cmath>

namespace vantrel {

RGB RGB::fromHex(QStringView text)
{
    if (text.startsWith(u'#'))
        text = text.mid(1);
    QString digits = text.toString();
    // A three-digit form doubles each digit, so "abc" reads as "aabbcc".
    if (digits.size() == 3)
        digits = QString(2, digits[0]) + QString(2, digits[1]) + QString(2, digits[2]);

    auto hexDigit = [](QChar ch) {
        if (ch >= u'0' && ch <= u'9')
            return ch.unicode() - u'0';
        if (ch >= u'a' && ch <= u'f')
            return ch.unicode() - u'a' + 10;
        if (ch >= u'A' && ch <= u'F')
            return ch.unicode() - u'A' + 10;
        return -1;
    };
    quint64 value = 0;
    bool ok = !digits.isEmpty();
    for (QChar ch : std::as_const(digits)) {
        const int digit = hexDigit(ch);
        if (digit >= 0)
            value = value * 16 + quint64(digit);
        // Any non-hex character, or a value that grows past 32 bits, turns the whole text into
        // black.
        if (digit < 0 || value > 0xFFFFFFFFull) {
            ok = false;
            break;
        }
    }
    if (!ok)
        value = 0;
    // Only the low three bytes count: "ff8000" gives r 1, g 128/255 ≈ 0.502 and b 0.
    return RGB { double((value >> 16) & 0xFF) / 255.0, double((value >> 8) & 0xFF) / 255.0,
        double(value & 0xFF) / 255.0 };
}

QString RGB::hex() const
{
    auto byte = [](double component) { return int(std::lround(component * 255.0)); };
    return QString::asprintf("#%02x%02x%02x", byte(r), byte(g), byte(b));
}

RGB::HSV RGB::hsv() const
{
    const double max = std::max({ r, g, b });
    const double min = std::min({ r, g, b });
    const double d = max - min;
    HSV out;
    out.v = max;
    out.s = max != 0 ? d / max : 0;
    double hue = 0;
    if (d != 0) {
        // Hue is found in sixths of the circle: with red highest, r 1, g 0, b 0.5 gives fmod(-0.5,
        // 6) = -0.5, then -0.5/6 ≈ -0.083, and the wrap below makes it ≈ 0.917.
        if (r == max)
            hue = std::fmod((g - b) / d, 6.0);
        else if (g == max)
            hue = (b - r) / d + 2;
        else
            hue = (r - g) / d + 4;
    }
    hue /= 6;
    if (hue < 0)
        hue += 1;
    out.h = hue;
    return out;
}

RGB RGB::fromHSV(double hue, double saturation, double value)
{
    // Only the fractional part of the hue is used: 1.25 and -0.75 both give h6 1.5, so sector 1
    // with f 0.5.
    const double h6 = (hue - std::floor(hue)) * 6;
    const int i = int(h6);
    const double f = h6 - i;
    const double p = value * (1 - saturation);
    const double q = value * (1 - saturation * f);
    const double t = value * (1 - saturation * (1 - f));
    switch (i % 6) {
    case 0:
        return { value, t, p };
    case 1:
        return { q, value, p };
    case 2:
        return { p, value, t };
    case 3:
        return { p, q, value };
    case 4:
        return { t, p, value };
    default:
        return { value, p, q };
    }
}

QColor RGB::color() const
{
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

void to_json(nlohmann::ordered_json& j, const RGB& c)
{
    j = nlohmann::ordered_json { { "r", c.r }, { "g", c.g }, { "b", c.b } };
}

} // namespace vantrel
