#pragma once

#include "TessiroKorvel/cards/layout/View.h"

namespace korvel::layout {

// A run of text. Whatever is not set here comes from the environment (font, colour,
// line limit, truncation, minimum scale, alignment of wrapped lines, case).
//
// Laid out in a width it wraps at word boundaries; beyond its line limit, or when a
// line does not fit, it first shrinks (down to the minimum scale factor) and then cuts
// the last line with an ellipsis. Its first and last baselines are alignment guides.
class Text : public View
{
public:
    explicit Text(const QString& text);

    Text font(const Font& font) const;
    Text foreground(const Paint& paint) const;
    // 0 lifts the limit.
    Text lineLimit(int lines) const;
    Text truncationMode(TruncationMode mode) const;
    Text minimumScaleFactor(double factor) const;
    // Extra space after every character, in points.
    Text tracking(double points) const;
    Text textCase(TextCase textCase) const;
    Text multilineTextAlignment(HAlign alignment) const;

    struct Style;

private:
    explicit Text(std::shared_ptr<const Style> style);
    Text with(const std::function<void(Style&)>& change) const;

    std::shared_ptr<const Style> m_style;
};

} // namespace korvel::layout
