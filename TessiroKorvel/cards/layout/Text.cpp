/*
 * Lays out and paints a Text view. The style's unset fields are filled from the environment, and
 * the text is wrapped to the proposed width and height. If it does not fit, it is shrunk toward
 * the minimum scale, and what still does not fit is cut with an ellipsis. Measuring stores the
 * resulting Laid in the context's extras under the node, environment and proposal, so placing with
 * the same proposal reuses it. Placing records each line's text and rectangle in ctx.texts and
 * adds one paint item that redraws the lines at a fixed pitch taken from the font table. Text
 * values are immutable; each modifier copies the style and builds a new node.
 */
#include "TessiroKorvel/cards/layout/Text.h"

#include "TessiroKorvel/cards/layout/FontTable.h"
#include "TessiroKorvel/cards/layout/GlyphCache.h"
#include "TessiroKorvel/cards/layout/Node.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace korvel::layout {

using namespace detail;

// Unset fields take the environment's value at measure time, so one Text can look different under
// different environments.
struct Text::Style
{
    QString text;
    std::optional<Font> font;
    std::optional<Paint> paint;
    std::optional<int> lineLimit;
    std::optional<TruncationMode> truncation;
    std::optional<double> minimumScale;
    double tracking = 0;
    std::optional<TextCase> textCase;
    std::optional<HAlign> alignment;
};

namespace {

// Widths and heights may exceed the room by this much and still fit, so rounding in measured
// widths does not force a needless shrink or cut.
constexpr double fitSlack = 1e-4;
const QString ellipsis = QStringLiteral("\u2026");

// Shapes single lines of one font at one size, with tracking. Monospaced digits come from
// the font itself (FontTable gives the face's tabular figures).
class Shaper
{
public:
    Shaper(const Font& font, double tracking)
    {
        const FontTable& table = FontTable::shared();
        m_font = table.qfont(font);
        // Tracking is an absolute spacing in points, added between letters.
        if (tracking != 0)
            m_font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
        // Ascent and line height come from the font table rather than from Qt's line, so every
        // line of one font has the same pitch.
        const FontTable::LineMetrics line = table.lineMetrics(font);
        m_ascent = line.ascent;
        m_lineHeight = line.ascent + line.descent;
    }

    const QFont& font() const { return m_font; }
    double ascent() const { return m_ascent; }
    double lineHeight() const { return m_lineHeight; }

    std::unique_ptr<QTextLayout> layout(const QString& s) const
    {
        auto tl = std::make_unique<QTextLayout>(s, m_font);
        QTextOption o;
        o.setUseDesignMetrics(true);
        // A word too long for the line is broken inside it rather than left to overflow.
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl->setTextOption(o);
        return tl;
    }

    double width(const QString& s) const
    {
        if (s.isEmpty())
            return 0;
        auto tl = layout(s);
        tl->beginLayout();
        QTextLine line = tl->createLine();
        // A huge width keeps the text on one line, so naturalTextWidth is its unwrapped width.
        line.setLineWidth(1e9);
        tl->endLayout();
        return line.naturalTextWidth();
    }

private:
    QFont m_font;
    double m_ascent = 0;
    double m_lineHeight = 0;
};

struct Resolved
{
    QString text;
    Font font;
    Paint paint;
    int lineLimit = 0;
    TruncationMode truncation = TruncationMode::tail;
    double minimumScale = 1;
    double tracking = 0;
    HAlign alignment = HAlign::leading;
};

Resolved resolve(const Text::Style& s, const Environment& env)
{
    Resolved r;
    switch (s.textCase.value_or(env.textCase())) {
    case TextCase::asIs:
        r.text = s.text;
        break;
    case TextCase::upper:
        r.text = s.text.toUpper();
        break;
    case TextCase::lower:
        r.text = s.text.toLower();
        break;
    }
    r.font = s.font.value_or(env.font());
    r.paint = s.paint.value_or(env.foreground());
    // A negative limit becomes 0, which means any number of lines.
    r.lineLimit = std::max(0, s.lineLimit.value_or(env.lineLimit()));
    r.truncation = s.truncation.value_or(env.truncationMode());
    // Kept between 0.01 and 1: a text is never enlarged to fit.
    r.minimumScale = std::clamp(s.minimumScale.value_or(env.minimumScaleFactor()), 0.01, 1.0);
    r.tracking = s.tracking;
    r.alignment = s.alignment.value_or(env.multilineTextAlignment());
    return r;
}

struct Line
{
    QString text;
    double width = 0;
};

// The text as laid out for one proposal: what each line says, at which scale.
struct Laid
{
    double scale = 1;
    Font font;
    double tracking = 0;
    double ascent = 0;
    double lineHeight = 0;
    std::vector<Line> lines;
    QSizeF size;
    HAlign alignment = HAlign::leading;
    Paint paint;
};

// Returns the offsets where each grapheme starts, plus the text's end, so grapheme k spans b[k] to
// b[k+1]. For example, "ab" gives 0, 1, 2, and an empty string gives just 0. The finder returns -1
// after the last boundary, which ends the loop.
QList<qsizetype> graphemeBounds(const QString& s)
{
    QList<qsizetype> bounds;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    for (qsizetype at = 0; at >= 0; at = f.toNextBoundary())
        bounds.append(at);
    // Makes sure the text's end is present even if the finder stops short of it.
    if (bounds.isEmpty() || bounds.back() != s.size())
        bounds.append(s.size());
    return bounds;
}

QString trimmedEnd(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

QString trimmedStart(QString s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    return s.mid(i);
}

// The longest cut of `s` with an ellipsis that fits `width`, and its width; empty when not
// even the ellipsis fits.
Line elided(const QString& s, double width, TruncationMode mode, const Shaper& shaper)
{
    auto tl = shaper.layout(s);
    tl->beginLayout();
    QTextLine whole = tl->createLine();
    whole.setLineWidth(1e9);
    tl->endLayout();
    // Text that already fits comes back whole, with its measured width.
    if (whole.naturalTextWidth() <= width + fitSlack)
        return { s, whole.naturalTextWidth() };
    const QList<qsizetype> b = graphemeBounds(s);
    const qsizetype count = b.size() - 1; // graphemes
    // `keep` counts the graphemes kept beside the ellipsis. Tail keeps the first ones and head the
    // last ones. Middle splits them with the odd one at the front, so keep 5 gives 3 before and 2
    // after. Spaces next to the ellipsis are trimmed.
    auto candidate = [&](qsizetype keep) -> QString {
        switch (mode) {
        case TruncationMode::tail:
            return trimmedEnd(s.left(b[keep])) + ellipsis;
        case TruncationMode::head:
            return ellipsis + trimmedStart(s.mid(b[count - keep]));
        case TruncationMode::middle: {
            const qsizetype head = (keep + 1) / 2;
            const qsizetype tail = keep - head;
            return trimmedEnd(s.left(b[head])) + ellipsis + trimmedStart(s.mid(b[count - tail]));
        }
        }
        return s;
    };
    const auto fits = [&](qsizetype keep, double* w) {
        *w = shaper.width(candidate(keep));
        return *w <= width + fitSlack;
    };
    double w = 0;
    // With nothing kept the candidate is the ellipsis alone; if even that is too wide, an empty
    // line is returned.
    if (!fits(0, &w))
        return {};
    // The largest `keep` that fits. Cut at the tail, the text itself says where it reaches
    // the room left for the ellipsis, so the search starts there and takes a step or two.
    qsizetype lo = 0, hi = count - 1;
    // lo always holds a count known to fit. hi starts one short of count, because keeping every
    // grapheme is the whole text, which does not fit.
    double loWidth = w;
    if (mode == TruncationMode::tail) {
        // xToCursor gives the character where the room left after the ellipsis ends. upper_bound
        // minus one turns that into the last grapheme boundary at or before it, clamped to 0
        // through count - 1.
        const int cursor = whole.xToCursor(width - shaper.width(ellipsis), QTextLine::CursorBetweenCharacters);
        qsizetype guess = std::clamp<qsizetype>(
            qsizetype(std::upper_bound(b.begin(), b.end(), qsizetype(cursor)) - b.begin()) - 1, 0, count - 1);
        if (fits(guess, &w)) {
            lo = guess;
            loWidth = w;
            // The guess comes from shaping the whole line and can fall short of what fits once the
            // cut is shaped alone, so the search steps up while the next count still fits.
            while (lo < hi && fits(lo + 1, &w)) {
                ++lo;
                loWidth = w;
            }
            return { candidate(lo), loWidth };
        }
        // A failed guess caps the search below it. Keeping 0 is already known to fit, so the guess
        // is at least 1 here.
        hi = guess - 1;
    }
    while (lo < hi) {
        // Taking the upper middle means setting lo = mid always makes progress. The search assumes
        // that keeping fewer graphemes never makes the line wider.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(mid, &w)) {
            lo = mid;
            loWidth = w;
        } else {
            hi = mid - 1;
        }
    }
    return { candidate(lo), loWidth };
}

// One wrapping pass at one scale, and whether it fits in width and in line count.
struct Attempt
{
    std::vector<Line> lines;
    int limit = 0; // lines allowed, 0 for any number
    bool fits = true;
    // Where each line starts in the text, for cutting after the last allowed one.
    std::vector<qsizetype> starts;
};

Attempt attempt(
    const QString& text, const Shaper& shaper, std::optional<double> width, std::optional<double> height, int lineLimit)
{
    Attempt a;
    a.limit = lineLimit;
    if (height && std::isfinite(*height)) {
        // As many lines as fit the height, and at least one: a height of 40 with a line height of
        // 18 allows 2. The smaller of this and the line limit is used.
        const int byHeight = std::max(1, int(std::floor((*height + fitSlack) / shaper.lineHeight())));
        a.limit = a.limit ? std::min(a.limit, byHeight) : byHeight;
    }
    // With a one-line limit the text is not wrapped at all. An overlong line then shows up as too
    // wide and is shrunk or cut rather than broken.
    const bool wraps = width && std::isfinite(*width) && a.limit != 1;
    // Hard line breaks always break; Qt only knows the Unicode line separator.
    QString prepared = text;
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto tl = shaper.layout(prepared);
    tl->beginLayout();
    for (;;) {
        QTextLine line = tl->createLine();
        if (!line.isValid())
            break;
        // A negative width is laid out as zero.
        line.setLineWidth(wraps ? std::max(*width, 0.0) : 1e9);
        QString part = prepared.mid(line.textStart(), line.textLength());
        // Removes the separator that a hard break leaves at the end of its line.
        if (!part.isEmpty() && part.back() == QChar::LineSeparator)
            part.chop(1);
        a.starts.push_back(line.textStart());
        // The width the line's text takes, trailing spaces left out, as laid out here.
        a.lines.push_back({ trimmedEnd(part), part.trimmed().isEmpty() ? 0 : line.naturalTextWidth() });
    }
    tl->endLayout();
    // Empty text yields no lines. One empty line keeps the height at one line and gives starts its
    // first entry.
    if (a.lines.empty()) {
        a.lines.push_back({ QString(), 0 });
        a.starts.push_back(0);
    }
    for (const Line& l : a.lines)
        if (width && l.width > *width + fitSlack)
            a.fits = false;
    if (a.limit && int(a.lines.size()) > a.limit)
        a.fits = false;
    return a;
}

Laid layOutText(const Resolved& r, const ProposedSize& p)
{
    // Tracking scales with the font, so letter spacing keeps its proportion.
    auto shaperAt = [&](double scale) { return Shaper(r.font.withSize(r.font.size() * scale), r.tracking * scale); };
    double scale = 1;
    Shaper shaper = shaperAt(1);
    Attempt a = attempt(r.text, shaper, p.width, p.height, r.lineLimit);
    // Shrinking is tried only when the first pass fails and the style allows a scale below 1.
    if (!a.fits && r.minimumScale < 1) {
        // Shrink before cutting: the largest scale that fits, found by halving.
        Shaper smallest = shaperAt(r.minimumScale);
        Attempt at = attempt(r.text, smallest, p.width, p.height, r.lineLimit);
        // If even the smallest scale fails, that scale is kept and the text is cut at that size.
        if (!at.fits) {
            scale = r.minimumScale;
            shaper = smallest;
            a = at;
        } else {
            double lo = r.minimumScale, hi = 1;
            Attempt best = at;
            // One line shrinks in proportion to its size: try the scale that just fits first.
            if (a.limit == 1 && a.lines.size() == 1 && p.width && a.lines.front().width > 0) {
                // For example, a proposed width of 80 and a line of 100 give 0.8. If that fits, lo
                // and hi both become it and the bisection below does not run.
                const double direct = std::clamp(*p.width / a.lines.front().width, lo, hi);
                Attempt d = attempt(r.text, shaperAt(direct), p.width, p.height, r.lineLimit);
                if (d.fits) {
                    lo = direct;
                    best = d;
                    hi = direct;
                }
            }
            // At most 12 halvings, stopping once the range is under 0.002. lo always holds a scale
            // known to fit, and best holds its attempt.
            for (int i = 0; i < 12 && hi - lo > 0.002; ++i) {
                const double mid = (lo + hi) / 2;
                Attempt m = attempt(r.text, shaperAt(mid), p.width, p.height, r.lineLimit);
                if (m.fits) {
                    lo = mid;
                    best = m;
                } else {
                    hi = mid;
                }
            }
            scale = lo;
            shaper = shaperAt(lo);
            a = best;
        }
    }
    if (!a.fits) {
        // With too many lines, only the first `limit` are kept.
        if (a.limit && int(a.lines.size()) > a.limit) {
            // The last allowed line takes the rest of the text, then is cut.
            a.lines.resize(size_t(a.limit));
            if (p.width && std::isfinite(*p.width)) {
                // starts holds each wrapped line's offset in the text. The rest of the text from
                // the last kept line goes on that line, with newlines turned to spaces and runs of
                // white space collapsed, and elided then cuts it.
                QString rest = r.text.mid(a.starts[size_t(a.limit - 1)]);
                rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
                a.lines.back().text = rest.simplified();
            } else {
                // Without a finite width there is nothing to cut to, so the ellipsis is simply
                // appended.
                a.lines.back().text += ellipsis;
            }
        }
        // Each line is cut to the width, and lines that already fit come back unchanged. Without a
        // finite width the lines are only remeasured.
        for (Line& l : a.lines) {
            if (p.width && std::isfinite(*p.width))
                l = elided(l.text, *p.width, r.truncation, shaper);
            else
                l.width = shaper.width(l.text);
        }
    }

    Laid out;
    out.scale = scale;
    out.font = r.font.withSize(r.font.size() * scale);
    out.tracking = r.tracking * scale;
    out.ascent = shaper.ascent();
    out.lineHeight = shaper.lineHeight();
    out.lines = std::move(a.lines);
    out.alignment = r.alignment;
    out.paint = r.paint;
    double w = 0;
    for (const Line& l : out.lines)
        w = std::max(w, l.width);
    // The width of the widest line by a fixed pitch per line.
    out.size = QSizeF(w, out.lineHeight * double(out.lines.size()));
    return out;
}

// Gives where a line starts inside a box `width` wide: a 60-point line in 100 points starts at 20
// when centred and at 40 when trailing. A line wider than the box gives a negative indent.
double lineIndent(const Laid& l, const Line& line, double width)
{
    switch (l.alignment) {
    case HAlign::leading:
        return 0;
    case HAlign::center:
        return (width - line.width) / 2;
    case HAlign::trailing:
        return width - line.width;
    }
    return 0;
}

class TextItem final : public PaintItem
{
public:
    TextItem(std::shared_ptr<const Laid> laid, QRectF rect)
        : m_laid(std::move(laid))
        , m_rect(rect)
    {
    }

    void paint(QPainter& p) const override
    {
        const Laid& l = *m_laid;
        // A clear paint draws nothing.
        if (l.paint.isClear())
            return;
        // The font and tracking stored in Laid are already scaled, so this shaper matches what was
        // measured.
        const Shaper shaper(l.font, l.tracking);
        p.save();
        p.setPen(QPen(l.paint.brush(m_rect), 1));
        for (size_t i = 0; i < l.lines.size(); ++i) {
            const Line& line = l.lines[i];
            if (line.text.isEmpty())
                continue;
            const double x = m_rect.x() + lineIndent(l, line, m_rect.width());
            auto tl = shaper.layout(line.text);
            tl->beginLayout();
            QTextLine ql = tl->createLine();
            ql.setLineWidth(1e9);
            tl->endLayout();
            // Fallback fonts may raise a line's own ascent; keep the measured baseline.
            const double baseline = m_rect.y() + double(i) * l.lineHeight + l.ascent;
            // QTextLayout puts the line's top at the origin, so subtracting the line's own ascent
            // puts its baseline on the measured one.
            const QPointF origin(x, baseline - ql.ascent());
            const QColor* solid = l.paint.color();
            // Only a solid colour can use the glyph cache. Other paints, or a false result from
            // it, draw through QTextLayout.
            if (!solid || !drawCachedGlyphs(p, ql.glyphRuns(), origin, *solid))
                tl->draw(&p, origin);
        }
        p.restore();
    }

    QRectF bounds() const override
    {
        // Glyphs may reach past their advance (italics, swashes).
        const double grow = m_laid->font.size() * 0.25;
        // A 20-point font grows the bounds by 5 points on each side.
        return m_rect.adjusted(-grow, -grow, grow, grow);
    }

private:
    std::shared_ptr<const Laid> m_laid;
    QRectF m_rect;
};

class TextNode final : public Node
{
public:
    explicit TextNode(std::shared_ptr<const Text::Style> style)
        : m_style(std::move(style))
    {
    }

protected:
    Measured doMeasure(const ProposedSize& p, Ctx& ctx) const override
    {
        auto laid = std::make_shared<const Laid>(layOutText(resolve(*m_style, ctx.env()), p));
        Measured m;
        m.size = laid->size;
        m.v[size_t(VAlign::firstTextBaseline)] = laid->ascent;
        // There is always at least one line, so three lines of height 20 with an ascent of 15 put
        // the last baseline at 55.
        m.v[size_t(VAlign::lastTextBaseline)] = laid->lineHeight * double(laid->lines.size() - 1) + laid->ascent;
        // Stored so that doPlace with this proposal and environment can reuse it instead of laying
        // out again.
        ctx.extras[Ctx::key(this, ctx.env(), p)] = laid;
        return m;
    }

    void doPlace(const QRectF& rect, const ProposedSize& p, const Measured&, Ctx& ctx, PaintGroup& out) const override
    {
        // A placement whose proposal was never measured lays the text out afresh.
        auto it = ctx.extras.find(Ctx::key(this, ctx.env(), p));
        std::shared_ptr<const Laid> laid = it != ctx.extras.end()
            ? std::static_pointer_cast<const Laid>(it->second)
            : std::make_shared<const Laid>(layOutText(resolve(*m_style, ctx.env()), p));
        for (size_t i = 0; i < laid->lines.size(); ++i) {
            const Line& line = laid->lines[i];
            // Indents use the placed width, which can differ from the measured one.
            const double x = rect.x() + lineIndent(*laid, line, rect.width());
            // Each line's text, its rectangle at one line-height pitch and the font size are
            // recorded in ctx.texts.
            ctx.texts.push_back({ line.text,
                QRectF(x, rect.y() + double(i) * laid->lineHeight, line.width, laid->lineHeight), laid->font.size() });
        }
        out.add(std::make_unique<TextItem>(std::move(laid), rect));
    }

private:
    std::shared_ptr<const Text::Style> m_style;
};

} // namespace

// Every style field is unset and tracking is 0, so the environment decides everything but the
// text.
Text::Text(const QString& text)
    : Text(std::make_shared<const Style>(Style { text, {}, {}, {}, {}, {}, 0, {}, {} }))
{
}

Text::Text(std::shared_ptr<const Style> style)
    : View(std::make_shared<TextNode>(style))
    , m_style(std::move(style))
{
}

Text Text::with(const std::function<void(Style&)>& change) const
{
    // The change is applied to a copy, so this Text and its node are untouched and the result gets
    // a new node.
    auto s = std::make_shared<Style>(*m_style);
    change(*s);
    return Text(std::shared_ptr<const Style>(std::move(s)));
}

Text Text::font(const Font& font) const
{
    return with([&](Style& s) { s.font = font; });
}

Text Text::foreground(const Paint& paint) const
{
    return with([&](Style& s) { s.paint = paint; });
}

Text Text::lineLimit(int lines) const
{
    // Negative limits are stored as 0, meaning no limit.
    return with([&](Style& s) { s.lineLimit = std::max(0, lines); });
}

Text Text::truncationMode(TruncationMode mode) const
{
    return with([&](Style& s) { s.truncation = mode; });
}

Text Text::minimumScaleFactor(double factor) const
{
    // Stored as given; resolve clamps it to 0.01 through 1.
    return with([&](Style& s) { s.minimumScale = factor; });
}

Text Text::tracking(double points) const
{
    // Tracking has no environment fallback; it stays 0 unless set here.
    return with([&](Style& s) { s.tracking = points; });
}

Text Text::textCase(TextCase textCase) const
{
    return with([&](Style& s) { s.textCase = textCase; });
}

Text Text::multilineTextAlignment(HAlign alignment) const
{
    return with([&](Style& s) { s.alignment = alignment; });
}

} // namespace korvel::layout
