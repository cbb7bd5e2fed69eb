#include "TessiroKorvel/cards/layout/FontTable.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Text.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace korvel::layout;

namespace {

double ascentOf(const Font& f)
{
    return FontTable::shared().lineMetrics(f).ascent;
}

double idealWidth(const Text& t)
{
    return LayoutResult(t, QSizeF(10000, 1000)).rootFrame().width();
}

const QString ellipsis = QString(QChar(0x2026));
const QString longTitle = QStringLiteral("Dentist appointment with the whole family before school");

} // namespace

TEST(TextLayoutTest, BaselineAlignmentAcrossFontSizes)
{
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
    EXPECT_NEAR(last.frame("single")->top(), last.textsWithin(*last.frame("wrapped"))[1].frame.top(), 1e-6);
    // A stack's first baseline is its first text's, so nested stacks line up too.
    const LayoutResult nested(
        HStack(VAlign::firstTextBaseline, 10,
            { VStack(HAlign::leading, 4, { Text("Tmrw").font(Font::system(58)).tag("label"), Text("16").font(f) }),
                Text("9:00").font(f).tag("time") }),
        QSizeF(400, 400));
    EXPECT_NEAR(
        nested.frame("label")->top() + ascentOf(Font::system(58)), nested.frame("time")->top() + ascentOf(f), 1e-6);
}

TEST(TextLayoutTest, CustomBaselineGuideForADot)
{
    // A dot whose bottom edge lies 2 points below the text baseline.
    const Font f = Font::system(46);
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
    const double full = idealWidth(Text(longTitle).font(f));
    struct Row
    {
        TruncationMode mode;
        bool keepsStart;
        bool keepsEnd;
    };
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
        EXPECT_GT(r.texts()[0].frame.width(), full / 2 - 3 * f.size()); // cut no more than needed
        EXPECT_EQ(shown.startsWith(QStringLiteral("Dentist")), row.keepsStart);
        EXPECT_EQ(shown.endsWith(QStringLiteral("school")), row.keepsEnd);
    }
    // A text that fits is left whole.
    const LayoutResult whole(Text("Swim").font(f).lineLimit(1), QSizeF(full, 200));
    EXPECT_EQ(whole.texts()[0].text, "Swim");
}

TEST(TextLayoutTest, ShrinksBeforeTruncating)
{
    const Font f = Font::system(62, Font::Weight::medium);
    const double full = idealWidth(Text(longTitle).font(f));
    auto laidIn = [&](double width) {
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
    EXPECT_EQ(env.texts().size(), 1u);
}

TEST(TextLayoutTest, HardLineBreaksAndEmptyText)
{
    const Font f = Font::system(20);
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
    EXPECT_NEAR(idealWidth(Text("1").font(f.monospacedDigit())), idealWidth(Text("8").font(f.monospacedDigit())), 0.1);
}

TEST(TextLayoutTest, TrackingAndUpperCase)
{
    const Font f = Font::system(24, Font::Weight::semibold);
    const double plain = idealWidth(Text("COMING UP").font(f));
    const double tracked = idealWidth(Text("COMING UP").font(f).tracking(2.5));
    EXPECT_NEAR(tracked - plain, 2.5 * 9, 0.5);
    const LayoutResult upper(Text("Coming up").font(f).textCase(TextCase::upper), QSizeF(500, 100));
    EXPECT_EQ(upper.texts()[0].text, "COMING UP");
    const LayoutResult viaEnv(VStack({ Text("Nights away").font(f) }).textCase(TextCase::upper), QSizeF(500, 100));
    EXPECT_EQ(viaEnv.texts()[0].text, "NIGHTS AWAY");
}

TEST(TextLayoutTest, MultilineAlignmentWithinTheText)
{
    const Font f = Font::system(30);
    const double width = idealWidth(Text("aaaa bbbbbbbbbbbb").font(f)) - 5;
    const LayoutResult r(
        Text("aaaa bbbbbbbbbbbb").font(f).multilineTextAlignment(HAlign::trailing).tag("t"), QSizeF(width, 500));
    ASSERT_EQ(r.texts().size(), 2u);
    EXPECT_NEAR(r.texts()[0].frame.right(), r.frame("t")->right(), 1e-6);
    EXPECT_NEAR(r.texts()[1].frame.right(), r.frame("t")->right(), 1e-6);
}
