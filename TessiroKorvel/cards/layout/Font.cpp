/*
 * Builds fonts by value: factories set only the fields they name, and each with… method changes
 * one field of a copy.
 */
#include "TessiroKorvel/cards/layout/Font.h"

namespace korvel::layout {

Font Font::system(double size, Weight weight, Design design)
{
    Font f;
    f.m_size = size;
    f.m_weight = weight;
    f.m_design = design;
    return f;
}

Font Font::named(const QString& face, double size)
{
    // Weight and design keep their defaults here.
    Font f;
    f.m_face = face;
    f.m_size = size;
    return f;
}

Font Font::monospacedDigit() const
{
    Font f = *this;
    f.m_monoDigits = true;
    return f;
}

Font Font::withSize(double size) const
{
    Font f = *this;
    f.m_size = size;
    return f;
}

Font Font::withWeight(Weight weight) const
{
    Font f = *this;
    f.m_weight = weight;
    return f;
}

} // namespace korvel::layout
