/*
 * Lays out view trees against an offered size with LayoutResult and compares the rectangles of
 * tagged views, their counts or rendered pixels with values worked out by hand. In turn it covers
 * fixed and flexible frames, padding, fixed size, image scaling, FirstThatFits, SizeReader,
 * offset, overlay and background, environment values and shrinkToFit.
 */
#include "TessiroKorvel/cards/layout/Image.h"
#include "TessiroKorvel/cards/layout/Layout.h"
#include "TessiroKorvel/cards/layout/Shape.h"
#include "TessiroKorvel/cards/layout/Text.h"

#include <gtest/gtest.h>

using namespace korvel::layout;

namespace {

// A Rectangle held to exactly w × h, so the child's size is known in every test.
View box(double w, double h)
{
    return Rectangle().frame(w, h);
}

} // namespace

TEST(FrameLayoutTest, FixedFramePlacesItsChildByAlignment)
{
    struct Row
    {
        Alignment alignment;
        QPointF origin;
    };
    // The 20 × 10 child leaves 80 × 50 of slack in the 100 × 60 frame; centre takes half of each
    // (40, 25), and trailing takes all of the width but half of the height (80, 25).
    const Row rows[] = {
        { Alignment::topLeading(), { 0, 0 } },
        { Alignment::center(), { 40, 25 } },
        { Alignment::trailing(), { 80, 25 } },
        { Alignment::bottomTrailing(), { 80, 50 } },
        { Alignment::bottom(), { 40, 50 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString("%1,%2").arg(int(row.alignment.h)).arg(int(row.alignment.v)).toStdString());
        const LayoutResult r(box(20, 10).tag("child").frame(100, 60, row.alignment), QSizeF(100, 60));
        EXPECT_EQ(r.frame("child")->topLeft(), row.origin);
    }
}

TEST(FrameLayoutTest, FixedFrameOverridesTheOfferOnlyOnItsAxis)
{
    // Width fixed, height left to the child; the child is offered the frame's width.
    const LayoutResult r(Rectangle().tag("fill").frame(270, std::nullopt), QSizeF(1000, 80));
    EXPECT_EQ(r.frame("fill")->size(), QSizeF(270, 80));
}

TEST(FrameLayoutTest, FlexibleFrameRanges)
{
    struct Row
    {
        const char* name;
        FlexFrame frame;
        QSizeF offer;
        QSizeF expected;
    };
    // The child is 40 × 20 each time; only the height row changes the height, where the offer of
    // 100 is clamped to the maximum of 60.
    const Row rows[] = {
        // A fixed 40 × 20 child in frames with ranges.
        { "max infinity takes the offer", { .maxWidth = infinity }, { 300, 100 }, { 300, 20 } },
        { "max caps the offer", { .maxWidth = 120 }, { 300, 100 }, { 120, 20 } },
        { "min raises a small offer", { .minWidth = 80 }, { 50, 100 }, { 80, 20 } },
        { "min below the child keeps the child", { .minWidth = 10 }, { 50, 100 }, { 40, 20 } },
        { "height range", { .minHeight = 30, .maxHeight = 60 }, { 300, 100 }, { 40, 60 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LayoutResult r(box(40, 20).frame(row.frame), row.offer);
        EXPECT_EQ(r.rootFrame().size(), row.expected);
    }
    // Unspecified offer: the ideal size is the ideal width when given, else the child's.
    const LayoutResult ideal(
        HStack({ box(40, 20).frame(FlexFrame { .idealWidth = 90, .maxWidth = infinity }).tag("f") }).fixedSize(),
        QSizeF(500, 100));
    // fixedSize makes the HStack lay out its child with no offer, so the frame reports its ideal
    // width of 90 rather than the 500 offered.
    EXPECT_DOUBLE_EQ(ideal.frame("f")->width(), 90);
}

TEST(FrameLayoutTest, CaptionBoxPressedToTheTrailingEdge)
{
    const LayoutResult r(Text("short")
                             .font(Font::system(26))
                             .lineLimit(1)
                             .tag("caption")
                             .frame(FlexFrame { .maxWidth = 330, .alignment = Alignment::trailing() }),
        QSizeF(500, 100));
    // The offer of 500 exceeds maxWidth, so the frame stops at 330, and the trailing alignment
    // puts the short caption's right edge on the frame's.
    EXPECT_DOUBLE_EQ(r.rootFrame().width(), 330);
    EXPECT_NEAR(r.frame("caption")->right(), r.rootFrame().right(), 1e-6);
}

TEST(FrameLayoutTest, PaddingPerEdge)
{
    const LayoutResult r(
        box(10, 10).tag("child").padding(EdgeInsets { 1, 2, 3, 4 }).padding(Edge::top | Edge::bottom, 5),
        QSizeF(100, 100));
    // Width is 10 + 2 + 4 = 16; height is 10 + 1 + 3 from the insets plus 5 + 5 from the second
    // padding = 24; the child sits at (2, 1 + 5).
    EXPECT_EQ(r.rootFrame().size(), QSizeF(16, 24));
    EXPECT_EQ(r.frame("child")->topLeft() - r.rootFrame().topLeft(), QPointF(2, 6));
}

TEST(FrameLayoutTest, PaddedStackKeepsItsInsetInsideAnAlignedFrame)
{
    const LayoutResult column(
        VStack(HAlign::leading, 0, { box(10, 10).tag("child") })
            .padding(EdgeInsets { 30, 120, 0, 0 })
            .frame(FlexFrame { .maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading() }),
        QSizeF(400, 100));
    // The frame fills 400 × 100 and aligns top-leading, so the padded stack's inset of 120 leading
    // and 30 top survives as the child's origin.
    EXPECT_EQ(column.frame("child")->topLeft(), QPointF(120, 30));

    const LayoutResult row(
        HStack(VAlign::top, 0, { box(10, 10).tag("child") })
            .padding(EdgeInsets { 30, 120, 0, 0 })
            .frame(FlexFrame { .maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading() }),
        QSizeF(400, 100));
    EXPECT_EQ(row.frame("child")->topLeft(), QPointF(120, 30));
}

TEST(FrameLayoutTest, FixedSizeKeepsTheIdealSizeAgainstASmallOffer)
{
    const Text text = Text("A fairly long headline for the card").font(Font::system(30));
    // Without fixedSize the 100-wide frame forces wrapping; with it the text keeps its one-line
    // ideal width and spills past the frame.
    const LayoutResult squeezed(text.tag("t").frame(100, std::nullopt, Alignment::leading()), QSizeF(100, 500));
    const LayoutResult kept(text.fixedSize().tag("t").frame(100, std::nullopt, Alignment::leading()), QSizeF(100, 500));
    EXPECT_LE(squeezed.frame("t")->width(), 100);
    EXPECT_GT(squeezed.texts().size(), 1u); // wrapped
    EXPECT_GT(kept.frame("t")->width(), 100);
    EXPECT_EQ(kept.texts().size(), 1u);
    // Fixed only vertically: wraps to the width but never loses lines to a short offer.
    const LayoutResult tall(text.lineLimit(2).fixedSize(false, true).tag("t").frame(200, 10), QSizeF(200, 10));
    EXPECT_EQ(tall.texts().size(), 2u);
    EXPECT_GT(tall.frame("t")->height(), 10);
}

TEST(FrameLayoutTest, PictureScaledToFillIsCroppedCentred)
{
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const LayoutResult r(Image(wide).resizable().scaledToFill().tag("pic").frame(100, 100).clipped(), QSizeF(100, 100));
    // Covers the square: 400 × 100 grows to 400 × 100 at height 100, centred.
    EXPECT_EQ(*r.frame("pic"), QRectF(-150, 0, 400, 100));
    // Fit takes the smaller scale, 100 / 400 = 0.25, giving 100 × 25 centred at y (100 − 25) / 2 =
    // 37.5; fill took the larger, 1, leaving x at (100 − 400) / 2 = −150.
    const LayoutResult fit(Image(wide).resizable().scaledToFit().tag("pic").frame(100, 100), QSizeF(100, 100));
    EXPECT_EQ(*fit.frame("pic"), QRectF(0, 37.5, 100, 25));
    // A plain picture is its pixel size whatever it is offered.
    const LayoutResult plain(Image(wide).tag("pic"), QSizeF(50, 50));
    EXPECT_EQ(plain.frame("pic")->size(), QSizeF(400, 100));
}

TEST(FrameLayoutTest, FirstThatFitsFallsBackToTheNextOption)
{
    const View options
        = FirstThatFits({ HStack(VAlign::center, 34, { box(200, 10).tag("one"), box(200, 10).tag("two") }),
                            box(200, 10).tag("single"), Empty() },
            Axis::horizontal);
    // The first option needs 200 + 34 + 200 = 434 points, so 500 takes it, 300 falls back to the
    // single 200-point box, and 100 fits neither, leaving Empty at zero size.
    const LayoutResult both(options, QSizeF(500, 50));
    EXPECT_EQ(both.count("two"), 1);
    const LayoutResult first(options, QSizeF(300, 50));
    EXPECT_EQ(first.count("two"), 0);
    EXPECT_EQ(first.count("single"), 1);
    const LayoutResult none(options, QSizeF(100, 50));
    EXPECT_EQ(none.count("single"), 0);
    EXPECT_EQ(none.rootFrame().size(), QSizeF(0, 0));
}

TEST(FrameLayoutTest, SizeReaderBuildsFromTheSizeItIsGiven)
{
    QSizeF seen;
    const LayoutResult r(VStack(HAlign::leading, 0,
                             { box(300, 40), SizeReader([&seen](QSizeF size) {
                                  seen = size;
                                  std::vector<View> cells;
                                  for (int i = 0; i < 7; ++i)
                                      cells.push_back(Rectangle().frame(size.width() / 7, size.height()).tag("cell"));
                                  return HStack(VAlign::top, 0, cells);
                              }) })
                             .frame(700, 400),
        QSizeF(700, 400));
    // The 300 × 40 box above takes 40 of the 400, leaving the reader 700 × 360; seven cells of 100
    // then end at 700 and start at y 40.
    EXPECT_EQ(seen, QSizeF(700, 360));
    ASSERT_EQ(r.count("cell"), 7);
    EXPECT_DOUBLE_EQ(r.frames("cell")[6].right(), 700);
    EXPECT_DOUBLE_EQ(r.frames("cell")[0].top(), 40);
}

TEST(FrameLayoutTest, OffsetMovesWithoutChangingLayout)
{
    // A tag inside the offset reports where the view is drawn.
    const LayoutResult r(
        HStack(VAlign::top, 0, { box(10, 10).tag("moved").offset(5, 7), box(10, 10).tag("next") }), QSizeF(20, 10));
    EXPECT_EQ(r.frame("moved")->topLeft(), QPointF(5, 7));
    EXPECT_EQ(r.frame("next")->topLeft(), QPointF(10, 0));
}

TEST(FrameLayoutTest, OverlayAndBackgroundAreOfferedThePrimarySize)
{
    const LayoutResult r(
        box(80, 30).overlay(Rectangle().tag("over")).background(Circle().tag("under"), Alignment::leading()),
        QSizeF(200, 200));
    // The overlay and background take the box's 80 × 30, not the 200 × 200 offered to the whole.
    EXPECT_EQ(r.rootFrame().size(), QSizeF(80, 30));
    EXPECT_EQ(r.frame("over")->size(), QSizeF(80, 30));
    EXPECT_EQ(r.frame("under")->size(), QSizeF(80, 30));
}

TEST(FrameLayoutTest, EnvironmentReaderSeesTheValueAnAncestorSet)
{
    struct Palette
    {
        double gap;
    };
    const View v = EnvironmentReader([](const Environment& env) {
        const double gap = env.valueOr(Palette { 1 }).gap;
        return box(gap, gap).tag("box");
    });
    // With no ancestor setting a Palette, valueOr returns the default of 1; environment() supplies
    // 42 to the reader below it.
    EXPECT_EQ(LayoutResult(v, QSizeF(100, 100)).frame("box")->width(), 1);
    EXPECT_EQ(LayoutResult(v.environment(Palette { 42 }), QSizeF(100, 100)).frame("box")->width(), 42);
}

TEST(FrameLayoutTest, ShrinkToFitScalesDownOnlyWhatDoesNotFit)
{
    // A column of three 100-point rows, a spacer before the last: laid out as offered when
    // there is room, drawn at two thirds in an offer of 200, every frame where it is drawn.
    FlexFrame fill;
    fill.maxWidth = infinity;
    const auto row = [&](const char* tag) { return Rectangle().frame(std::nullopt, 100).frame(fill).tag(tag); };
    const View column
        = VStack(HAlign::leading, 0, { row("top"), row("middle"), Spacer(0), row("bottom") }).shrinkToFit().padding(10);
    // Inside the padding of 10 the offer is 380 × 400; the rows need 300, so the spacer takes 100
    // and the bottom row starts at 10 + 300.
    const LayoutResult roomy(column, QSizeF(400, 420));
    EXPECT_EQ(*roomy.frame("top"), QRectF(10, 10, 380, 100));
    EXPECT_EQ(*roomy.frame("bottom"), QRectF(10, 310, 380, 100)); // pushed to the bottom

    const LayoutResult tight(column, QSizeF(400, 220));
    EXPECT_EQ(tight.rootFrame(), QRectF(0, 0, 400, 220));
    // The padded offer is 200 high against the 300 needed, so k = 2/3; the column is laid out 380
    // / k = 570 wide and drawn scaled by k back to 380.
    const double k = 200.0 / 300;
    EXPECT_NEAR(tight.frame("top")->top(), 10, 1e-9);
    EXPECT_NEAR(tight.frame("top")->width(), 380, 1e-9); // laid out 570 wide, drawn 380
    EXPECT_NEAR(tight.frame("middle")->top(), 10 + 100 * k, 1e-9);
    EXPECT_NEAR(tight.frame("bottom")->bottom(), 210, 1e-9);
    // What is drawn lies where the frames say: the bottom row, black, ends at the padding.
    const QImage image = LayoutResult(ZStack({ Fill(Qt::white), column }), QSizeF(400, 220)).render(1);
    // Pixels 205 and 215 sit on either side of the bottom row's end at 210, and 385 and 395 on
    // either side of its right edge at 390.
    EXPECT_EQ(QColor(image.pixel(20, 205)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(20, 215)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(385, 100)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(395, 100)), QColor(Qt::white));
}
