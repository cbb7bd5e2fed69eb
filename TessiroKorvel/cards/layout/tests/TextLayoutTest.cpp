/*
 * Tests text layout: measuring, baselines, truncation, shrinking, wrapping, line breaks, case,
 * tracking, digit spacing and multiline alignment. Most tests build a view, lay it out with
 * LayoutResult, and read back the positioned lines from texts() or textsWithin(), each carrying
 * its shown string, frame and font size. Widths are set relative to a text's ideal width, measured
 * by laying it out unconstrained, so the checks hold whatever the font's actual metrics. A line's
 * baseline is taken as its frame's top plus the ascent that FontTable reports. One test compares
 * rendered pixels with glyph metrics read from the font file through HarfBuzz.
 */
#include "TessiroKorvel/cards/layout/FontTable.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Text.h"

#include <QFile>
#include <QFontMetricsF>

#include <hb.h>

#include <gtest/gtest.h>

using namespace korvel::layout;

namespace {

double ascentOf(const Font& f)
{
    // The ascent added to a line's top gives its baseline.
    return FontTable::shared().lineMetrics(f).ascent;
}

double idealWidth(const Text& t)
{
    // A 10000-wide area lets nothing wrap or truncate, so the root width is the text's natural
    // width.
    return LayoutResult(t, QSizeF(10000, 1000)).rootFrame().width();
}

// U+2026, the mark that truncation inserts.
const QString ellipsis = QString(QChar(0x2026));
// Long enough to need cutting at the widths used below, with distinct first and last words so the
// kept ends can be checked.
const QString longTitle = QStringLiteral("Dentist appointment with the whole family before school");

} // namespace

TEST(TextLayoutTest, BaselineAlignmentAcrossFontSizes)
{
    // 104 against 50 points gives different ascents, so matching baselines require different tops.
    const Font big = Font::system(104, Font::Weight::semibold, Font::Design::serif);
    const Font small = Font::system(50);
    for (VAlign guide : { VAlign::firstTextBaseline, VAlign::lastTextBaseline }) {
        SCOPED_TRACE(int(guide));
        const LayoutResult r(
            HStack(guide, 26, { Text("March").font(big).tag("month"), Text("2026").font(small).tag("year") }),
            QSizeF(1000, 300));
        const double monthBaseline = r.frame("month")->top() + ascentOf(big);
        const double yearBaseline = r.frame("year")->top() + ascentOf(small);
        EXPECT_NEAR(monthBaseline, yearBaseline, 1e-6);
        // The smaller font's shorter ascent pushes its top down.
        EXPECT_GT(r.frame("year")->top(), r.frame("month")->top());
    }
}

TEST(TextLayoutTest, LastBaselineOfAWrappedTextAndFirstOfANested)
{
    const Font f = Font::system(30);
    // A two-line text beside a one-line one: last baselines meet on the second line.
    const double twoLines = idealWidth(Text("Tomorrow morning").font(f)) * 0.75;
    const LayoutResult last(HStack(VAlign::lastTextBaseline, 10,
                                { Text("Tomorrow morning").font(f).frame(twoLines, std::nullopt).tag("wrapped"),
                                    Text("x").font(f).tag("single") }),
        QSizeF(400, 400));
    ASSERT_EQ(last.textsWithin(*last.frame("wrapped")).size(), 2u);
    // Both texts use the same font, so equal tops mean equal baselines.
    EXPECT_NEAR(last.frame("single")->top(), last.textsWithin(*last.frame("wrapped"))[1].frame.top(), 1e-6);
    // A stack's first baseline is its first text's, so nested stacks line up too.
    const LayoutResult nested(
        HStack(VAlign::firstTextBaseline, 10,
            { VStack(HAlign::leading, 4, { Text("Tmrw").font(Font::system(58)).tag("label"), Text("16").font(f) }),
                Text("9:00").font(f).tag("time") }),
        QSizeF(400, 400));
    // The stack's first baseline is its 58-point label's, which must meet the time's baseline.
    EXPECT_NEAR(
        nested.frame("label")->top() + ascentOf(Font::system(58)), nested.frame("time")->top() + ascentOf(f), 1e-6);
}

TEST(TextLayoutTest, CustomBaselineGuideForADot)
{
    // A dot whose bottom edge lies 2 points below the text baseline.
    const Font f = Font::system(46);
    // The guide puts the dot's baseline at height - 2 = 20 from its top, so its bottom lies 2
    // points below the text baseline.
    const LayoutResult r(
        HStack(VAlign::firstTextBaseline, 16,
            { Circle()
                    .frame(22, 22)
                    .alignmentGuide(VAlign::firstTextBaseline, [](const Dimensions& d) { return d.height - 2; })
                    .tag("dot"),
                Text("All day").font(f).tag("time") }),
        QSizeF(400, 200));
    EXPECT_NEAR(r.frame("dot")->bottom(), r.frame("time")->top() + ascentOf(f) + 2, 1e-6);
}

TEST(TextLayoutTest, TailAndMiddleTruncationFitTheWidth)
{
    const Font f = Font::system(40);
    // Every mode is laid out in half of this full width.
    const double full = idealWidth(Text(longTitle).font(f));
    struct Row
    {
        TruncationMode mode;
        bool keepsStart;
        bool keepsEnd;
    };
    // tail keeps the start, middle keeps both ends, and head keeps the end.
    for (Row row : { Row { TruncationMode::tail, true, false }, Row { TruncationMode::middle, true, true },
             Row { TruncationMode::head, false, true } }) {
        SCOPED_TRACE(int(row.mode));
        const LayoutResult r(
            Text(longTitle).font(f).lineLimit(1).truncationMode(row.mode).tag("t").frame(full / 2, std::nullopt),
            QSizeF(full / 2, 200));
        ASSERT_EQ(r.texts().size(), 1u);
        const QString shown = r.texts()[0].text;
        EXPECT_TRUE(shown.contains(ellipsis)) << shown.toStdString();
        EXPECT_LE(r.texts()[0].frame.width(), full / 2 + 1e-3);
        // At 40 points the lower bound is half the width minus 120, so the text is cut only about
        // as far as needed.
        EXPECT_GT(r.texts()[0].frame.width(), full / 2 - 3 * f.size()); // cut no more than needed
        EXPECT_EQ(shown.startsWith(QStringLiteral("Dentist")), row.keepsStart);
        EXPECT_EQ(shown.endsWith(QStringLiteral("school")), row.keepsEnd);
    }
    // A text that fits is left whole.
    const LayoutResult whole(Text("Swim").font(f).lineLimit(1), QSizeF(full, 200));
    // "Swim" fits well within the full width.
    EXPECT_EQ(whole.texts()[0].text, "Swim");
}

TEST(TextLayoutTest, ShrinksBeforeTruncating)
{
    const Font f = Font::system(62, Font::Weight::medium);
    const double full = idealWidth(Text(longTitle).font(f));
    auto laidIn = [&](double width) {
        // A minimumScaleFactor of 0.85 lets the size drop to 62 × 0.85 = 52.7.
        return LayoutResult(Text(longTitle).font(f).lineLimit(1).minimumScaleFactor(0.85).frame(width, std::nullopt),
            QSizeF(width, 200));
    };
    // 90 % of the width: shrinks to fit, whole.
    const LayoutResult shrunk = laidIn(full * 0.9);
    ASSERT_EQ(shrunk.texts().size(), 1u);
    EXPECT_EQ(shrunk.texts()[0].text, longTitle);
    EXPECT_LT(shrunk.texts()[0].fontSize, 62);
    EXPECT_GE(shrunk.texts()[0].fontSize, 62 * 0.85);
    EXPECT_LE(shrunk.texts()[0].frame.width(), full * 0.9 + 1e-3);
    // Half the width: shrinks to the floor, then cuts.
    const LayoutResult cut = laidIn(full * 0.5);
    EXPECT_NEAR(cut.texts()[0].fontSize, 62 * 0.85, 1e-6);
    EXPECT_TRUE(cut.texts()[0].text.endsWith(ellipsis));
    // Plenty of room: full size.
    EXPECT_DOUBLE_EQ(laidIn(full + 10).texts()[0].fontSize, 62);
}

TEST(TextLayoutTest, LineLimitWrapsThenCutsTheLastLine)
{
    const Font f = Font::system(52, Font::Weight::medium);
    // At 1/2.6 of the ideal width the whole title takes three lines. A limit of 0 is expected to
    // give all three uncut, so it acts as no limit.
    const double width = idealWidth(Text(longTitle).font(f)) / 2.6;
    struct Row
    {
        int limit;
        size_t lines;
        bool cut;
    };
    for (Row row : { Row { 1, 1, true }, Row { 2, 2, true }, Row { 0, 3, false } }) {
        SCOPED_TRACE(row.limit);
        const LayoutResult r(
            Text(longTitle).font(f).lineLimit(row.limit).frame(width, std::nullopt), QSizeF(width, 1000));
        ASSERT_EQ(r.texts().size(), row.lines);
        EXPECT_EQ(r.texts().back().text.endsWith(ellipsis), row.cut);
        for (const auto& line : r.texts())
            EXPECT_LE(line.frame.width(), width + 1e-3);
    }
    // The line limit set on a stack reaches every text inside it.
    const LayoutResult env(
        VStack({ Text(longTitle).font(f) }).lineLimit(1).frame(width, std::nullopt), QSizeF(width, 1000));
    // The limit reaches the text through the stack, so only one line is produced.
    EXPECT_EQ(env.texts().size(), 1u);
}

TEST(TextLayoutTest, HardLineBreaksAndEmptyText)
{
    const Font f = Font::system(20);
    // The newline forces a break even with width to spare.
    const LayoutResult two(Text("first\nsecond").font(f), QSizeF(500, 500));
    ASSERT_EQ(two.texts().size(), 2u);
    EXPECT_EQ(two.texts()[1].text, "second");
    // An empty text has no width but keeps a line's height, as a blank rain line must.
    const LayoutResult blank(Text("").font(f), QSizeF(500, 500));
    EXPECT_DOUBLE_EQ(blank.rootFrame().width(), 0);
    EXPECT_GT(blank.rootFrame().height(), 0);
}

TEST(TextLayoutTest, MonospacedDigitsGiveEqualWidths)
{
    const Font f = Font::system(50, Font::Weight::medium);
    // Inter's proportional 1 is narrower than its 0.
    EXPECT_LT(idealWidth(Text("11:11").font(f)), idealWidth(Text("00:00").font(f)));
    // Equal within Qt's 1/64-point spacing steps.
    EXPECT_NEAR(
        idealWidth(Text("11:11").font(f.monospacedDigit())), idealWidth(Text("00:00").font(f.monospacedDigit())), 0.1);
    // Single digits of different ink widths also get equal advances.
    EXPECT_NEAR(idealWidth(Text("1").font(f.monospacedDigit())), idealWidth(Text("8").font(f.monospacedDigit())), 0.1);
}

// The white space between the ink of "1" and of "2" in "12" set with monospaced digits,
// at 200 points: it must be what the face's own figures give, the tabular ones where it
// has them. Equal cells around proportional digits spread "12" apart ("1 2") in the faces
// whose 1 is narrow.
TEST(TextLayoutTest, MonospacedDigitsAreTheFacesOwnFigures)
{
    struct Row
    {
        const char* name;
        Font font;
        // How the face's figures are found: its tnum feature, its glyphs named "one.tf",
        // or none (proportional digits, which keep their own spacing).
        enum { tnum, named, none } figures;
    };
    using W = Font::Weight;
    // Each row names a face and how its figures are found, and its name appears in failure traces.
    const Row rows[] = {
        { "Inter (classic)", Font::system(200, W::medium), Row::tnum },
        { "Comic Neue (playful)", Font::named("Tallicot-Regular", 200), Row::named },
        { "Quicksand (rounded)", Font::system(200, W::medium, Font::Design::rounded), Row::none },
        { "League Spartan (poster)", Font::named("AvenirNext-Medium", 200), Row::none },
        { "Courier Prime (typewriter)", Font::named("AmericanTypewriter", 200), Row::none },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The oracle: the face's own glyphs for "1" and "2", read with HarfBuzz.
        QFile file(QStringLiteral("/usr/share/fonts/") + FontTable::shared().rowFor(row.font)->file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // The blob borrows data's bytes without copying, so data must outlive the blob, face and
        // font, which are all destroyed before it.
        hb_blob_t* blob
            = hb_blob_create(data.constData(), uint(data.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_t* face = hb_face_create(blob, 0);
        hb_font_t* font = hb_font_create(face);
        hb_codepoint_t one = 0, two = 0;
        if (row.figures == Row::named) {
            // Named tabular glyphs are looked up directly instead of by shaping.
            ASSERT_TRUE(hb_font_get_glyph_from_name(font, "one.tf", -1, &one));
            ASSERT_TRUE(hb_font_get_glyph_from_name(font, "two.tf", -1, &two));
        } else {
            hb_buffer_t* buffer = hb_buffer_create();
            hb_buffer_add_utf8(buffer, "12", -1, 0, -1);
            hb_buffer_guess_segment_properties(buffer);
            // Turns tnum on for the whole buffer: start 0, end unsigned(-1).
            const hb_feature_t tnum { HB_TAG('t', 'n', 'u', 'm'), 1, 0, unsigned(-1) };
            hb_shape(font, buffer, row.figures == Row::tnum ? &tnum : nullptr, row.figures == Row::tnum ? 1 : 0);
            unsigned count = 0;
            const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
            // Exactly two glyphs are expected, one per digit, with no ligature.
            ASSERT_EQ(count, 2u);
            one = glyphs[0].codepoint;
            two = glyphs[1].codepoint;
            hb_buffer_destroy(buffer);
        }
        hb_glyph_extents_t inkOne {}, inkTwo {};
        hb_font_get_glyph_extents(font, one, &inkOne);
        hb_font_get_glyph_extents(font, two, &inkTwo);
        // Converts font units to points at 200 points. For example, 2048 units per em gives about
        // 0.098 points per unit.
        const double em = 200.0 / hb_face_get_upem(face);
        // The gap is the "1"'s right side bearing (advance - x_bearing - width) plus the "2"'s
        // left bearing.
        const double gap
            = (hb_font_get_glyph_h_advance(font, one) - inkOne.x_bearing - inkOne.width + inkTwo.x_bearing) * em;
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);

        // Black text on white at scale 1, so one pixel is one point.
        const QImage image
            = render(ZStack({ Fill(Qt::white), Text("12").font(row.font.monospacedDigit()).foreground(Qt::black) }),
                QSizeF(600, 300), 1);
        // A column is inked when any pixel in it is darker than mid grey.
        std::vector<bool> inked(size_t(image.width()));
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height() && !inked[size_t(x)]; ++y)
                inked[size_t(x)] = qGray(image.pixel(x, y)) < 128;
        // Skips the blank margin, crosses the "1", then measures the blank run up to the "2".
        int x = 0;
        while (x < image.width() && !inked[size_t(x)])
            ++x;
        while (x < image.width() && inked[size_t(x)])
            ++x;
        const int gapStart = x;
        while (x < image.width() && !inked[size_t(x)])
            ++x;
        // Fails if no second run of ink, the "2", was found.
        ASSERT_LT(x, image.width());
        EXPECT_NEAR(x - gapStart, gap, 2) << "drawn " << x - gapStart << " points apart, the face's figures " << gap;
    }
}

TEST(TextLayoutTest, TrackingAndUpperCase)
{
    const Font f = Font::system(24, Font::Weight::semibold);
    const double plain = idealWidth(Text("COMING UP").font(f));
    const double tracked = idealWidth(Text("COMING UP").font(f).tracking(2.5));
    // Tracking adds 2.5 per character, and "COMING UP" has 9 including the space, so 22.5 more
    // within 0.5.
    EXPECT_NEAR(tracked - plain, 2.5 * 9, 0.5);
    const LayoutResult upper(Text("Coming up").font(f).textCase(TextCase::upper), QSizeF(500, 100));
    EXPECT_EQ(upper.texts()[0].text, "COMING UP");
    // The upper case set on the stack reaches the text inside it.
    const LayoutResult viaEnv(VStack({ Text("Nights away").font(f) }).textCase(TextCase::upper), QSizeF(500, 100));
    EXPECT_EQ(viaEnv.texts()[0].text, "NIGHTS AWAY");
}

TEST(TextLayoutTest, MultilineAlignmentWithinTheText)
{
    const Font f = Font::system(30);
    // Five points short of the ideal width forces a wrap, giving two lines.
    const double width = idealWidth(Text("aaaa bbbbbbbbbbbb").font(f)) - 5;
    const LayoutResult r(
        Text("aaaa bbbbbbbbbbbb").font(f).multilineTextAlignment(HAlign::trailing).tag("t"), QSizeF(width, 500));
    ASSERT_EQ(r.texts().size(), 2u);
    // With trailing alignment, each line's right edge meets the text frame's right edge.
    EXPECT_NEAR(r.texts()[0].frame.right(), r.frame("t")->right(), 1e-6);
    EXPECT_NEAR(r.texts()[1].frame.right(), r.frame("t")->right(), 1e-6);
}
