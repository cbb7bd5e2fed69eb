/*
 * Builds changed copies of a layout environment: each with… method deep-copies the data, edits
 * only that copy and returns it, so the receiver and anything sharing its data stay unchanged.
 */
#include "TessiroKorvel/cards/layout/Environment.h"

namespace korvel::layout {

Environment::Environment()
    : d(std::make_shared<Data>())
{
}

Environment Environment::copy() const
{
    Environment e;
    // A fresh Data, so the mut() calls that follow never reach the source; the result's identity()
    // therefore differs from the source's.
    e.d = std::make_shared<Data>(*d);
    return e;
}

Paint Environment::foreground() const
{
    if (d->foreground)
        return *d->foreground;
    // Reached only when no foreground was set; an explicit one wins in either scheme.
    return d->scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
}

Environment Environment::withColorScheme(ColorScheme s) const
{
    Environment e = copy();
    e.mut().scheme = s;
    return e;
}

Environment Environment::withFont(const Font& f) const
{
    Environment e = copy();
    e.mut().font = f;
    return e;
}

Environment Environment::withForeground(const Paint& p) const
{
    Environment e = copy();
    e.mut().foreground = p;
    return e;
}

Environment Environment::withLineLimit(int lines) const
{
    Environment e = copy();
    // Negative counts become 0, which lineLimit() reads as no limit.
    e.mut().lineLimit = std::max(lines, 0);
    return e;
}

Environment Environment::withTruncationMode(TruncationMode m) const
{
    Environment e = copy();
    e.mut().truncation = m;
    return e;
}

Environment Environment::withMinimumScaleFactor(double factor) const
{
    Environment e = copy();
    // For example, 0 becomes 0.01 and 2 becomes 1.
    e.mut().minimumScale = std::clamp(factor, 0.01, 1.0);
    return e;
}

Environment Environment::withMultilineTextAlignment(HAlign a) const
{
    Environment e = copy();
    e.mut().multilineAlignment = a;
    return e;
}

Environment Environment::withTextCase(TextCase c) const
{
    Environment e = copy();
    e.mut().textCase = c;
    return e;
}

} // namespace korvel::layout
