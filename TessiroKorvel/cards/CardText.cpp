/*
 * Bridges the card palette's own font types to the layout library's and gathers small helpers that
 * card bodies share. These helpers read the palette and calendar from the environment with
 * fallbacks, add a photo shadow, build a full-width frame and trim spaces and tabs. The weight
 * maps run both ways, so `textFont` can take a layout weight, turn it into the palette's weight
 * for its type lookup, and turn the card font that comes back into a layout font.
 */
#include "TessiroKorvel/cards/CardText.h"

#include "TessiroKorvel/cards/layout/Environment.h"

namespace korvel {

using namespace layout;

namespace {

// Each listed value maps to the like-named layout weight; only a value outside the listed
// enumerators reaches the final return and becomes regular.
Font::Weight weightOf(CardFont::Weight w)
{
    switch (w) {
    case CardFont::Weight::ultraLight:
        return Font::Weight::ultraLight;
    case CardFont::Weight::thin:
        return Font::Weight::thin;
    case CardFont::Weight::light:
        return Font::Weight::light;
    case CardFont::Weight::regular:
        return Font::Weight::regular;
    case CardFont::Weight::medium:
        return Font::Weight::medium;
    case CardFont::Weight::semibold:
        return Font::Weight::semibold;
    case CardFont::Weight::bold:
        return Font::Weight::bold;
    case CardFont::Weight::heavy:
        return Font::Weight::heavy;
    case CardFont::Weight::black:
        return Font::Weight::black;
    }
    return Font::Weight::regular;
}

// The inverse of weightOf, used by textFont; an unlisted value also falls back to regular.
CardFont::Weight cardWeightOf(Font::Weight w)
{
    switch (w) {
    case Font::Weight::ultraLight:
        return CardFont::Weight::ultraLight;
    case Font::Weight::thin:
        return CardFont::Weight::thin;
    case Font::Weight::light:
        return CardFont::Weight::light;
    case Font::Weight::regular:
        return CardFont::Weight::regular;
    case Font::Weight::medium:
        return CardFont::Weight::medium;
    case Font::Weight::semibold:
        return CardFont::Weight::semibold;
    case Font::Weight::bold:
        return CardFont::Weight::bold;
    case Font::Weight::heavy:
        return CardFont::Weight::heavy;
    case Font::Weight::black:
        return CardFont::Weight::black;
    }
    return CardFont::Weight::regular;
}

// The three listed designs map by name; any other value becomes standard.
Font::Design designOf(CardFont::Design d)
{
    switch (d) {
    case CardFont::Design::standard:
        return Font::Design::standard;
    case CardFont::Design::serif:
        return Font::Design::serif;
    case CardFont::Design::rounded:
        return Font::Design::rounded;
    }
    return Font::Design::standard;
}

// A named face wins, and then only the size carries over, with weight and design dropped; without
// a face the system font is built from size, weight and design.
Font toLayout(const CardFont& f)
{
    if (f.face)
        return Font::named(*f.face, f.size);
    return Font::system(f.size, weightOf(f.weight), designOf(f.design));
}

} // namespace

const CardPalette& cardPalette(const Environment& env)
{
    const CardPalette* p = env.find<CardPalette>();
    return p ? *p : paperPalette();
}

Font titleFont(const CardPalette& p, double size)
{
    return toLayout(p.type.titleFont(size));
}

Font textFont(const CardPalette& p, double size, Weight weight)
{
    // A round trip: the layout weight is turned into the palette's weight so its type can pick a
    // card font, and toLayout turns that font back into a layout font.
    return toLayout(p.type.textFont(size, cardWeightOf(weight)));
}

View onPhotoShadow(const View& view, const CardPalette& p)
{
    if (!p.onPhoto)
        return view; // a clear shadow of radius 0 shows nothing
    return view.shadow(withOpacity(Qt::black, 0.45), 10, 0, 3);
}

View fullWidth(const View& view, Alignment alignment)
{
    FlexFrame frame;
    // An unbounded maximum width lets the frame grow to whatever width its parent offers, and the
    // alignment then places the content inside that width.
    frame.maxWidth = infinity;
    frame.alignment = alignment;
    return view.frame(frame);
}

const LocalCalendar& cardCalendar(const Environment& env)
{
    if (const LocalCalendar* calendar = env.find<LocalCalendar>())
        return *calendar;
    // A function-local static is built once on first use, so with no calendar in the environment
    // the returned reference still outlives the call.
    static const LocalCalendar fallback;
    return fallback;
}

QString trimmedOfSpacesAndTabs(const QString& text)
{
    // Only ' ' and '\t' count as blank, unlike QString::trimmed: for "\t ab \n " the front scan
    // stops at 'a', the back scan drops the last space and stops at '\n', giving "ab \n".
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text[from]))
        ++from;
    // The `to > from` test makes an all-blank string come out empty, because the two scans meet.
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace korvel
